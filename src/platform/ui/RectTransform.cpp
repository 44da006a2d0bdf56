/*
 * Resolves anchors, pixel offsets, local position and scale into a screen rectangle. screenFrame
 * and parentFrame call each other up the ancestors until a canvas or the top is reached, and the
 * scales multiply on the way back down. Nothing is cached, so each query sees the current fields
 * at the cost of that walk.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/ui/Canvas.h"

namespace tb {

// Reads offsetMax first because it derives from both fields changed below. With position 0, size
// 100 and pivot 0.5, setting the minimum to -30 gives size 80 and position 10, so the maximum
// stays 50.
void RectTransform::setOffsetMin(vec2 v) {
    vec2 keepMax = offsetMax();
    sizeDelta = keepMax - v;
    anchoredPosition = v + sizeDelta * pivot;
}

void RectTransform::setOffsetMax(vec2 v) {
    vec2 keepMin = offsetMin();
    sizeDelta = v - keepMin;
    anchoredPosition = keepMin + sizeDelta * pivot;
}

void RectTransform::stretch(vec2 offMin, vec2 offMax) {
    anchorMin = vec2(0);
    anchorMax = vec2(1);
    setOffsetMin(offMin);
    setOffsetMax(offMax);
}

namespace {
// The whole screen, at the scale of the interface the object belongs to (its outermost canvas).
RectTransform::Frame wholeScreen(const GameObject& go) {
    const Engine& e = go.engine();
    const Canvas* root = Canvas::rootOf(go);
    return {Rect{vec2(0), vec2(float(e.screenWidth), float(e.screenHeight))},
            vec2(root ? root->scaleFactor() : 1.0f)};
}
}  // namespace

RectTransform::Frame RectTransform::parentFrame(const GameObject& go) {
    for (GameObject* p = go.transform().parent(); p; p = p->transform().parent()) {
        // Tested first, so a canvas with its own RectTransform still stands for the whole screen.
        if (p->getComponent<Canvas>()) break;
        if (auto* rt = p->getComponent<RectTransform>()) return rt->screenFrame();
    }
    return wholeScreen(go);
}

RectTransform::Frame RectTransform::screenFrame() const {
    if (gameObject().getComponent<Canvas>()) return wholeScreen(gameObject());
    Frame parent = parentFrame(gameObject());
    vec2 span = parent.rect.size();
    vec2 moved = vec2(transform().localPosition()) * parent.scale;
    // The parent's size is already scaled, so only the pixel terms are multiplied by its scale.
    vec2 lo = parent.rect.min + anchorMin * span + offsetMin() * parent.scale + moved;
    vec2 hi = parent.rect.min + anchorMax * span + offsetMax() * parent.scale + moved;
    vec2 scale = vec2(transform().localScale());
    // The pivot point stays put: corners 0 and 100 with pivot 0.5 and scale 2 become -50 and 150.
    vec2 p = lo + pivot * (hi - lo);
    lo = p + (lo - p) * scale;
    hi = p + (hi - p) * scale;
    // A negative scale swaps the corners, hence the sorting; the scale handed to children keeps
    // its sign.
    return {Rect{glm::min(lo, hi), glm::max(lo, hi)}, parent.scale * scale};
}

Rect RectTransform::screenRect() const { return screenFrame().rect; }

void RectTransform::setPivotScreenPoint(vec2 screen) {
    Frame parent = parentFrame(gameObject());
    // The pivot sits at the anchors' point for the pivot plus the pixel offsets, times the parent's scale.
    vec2 anchorPoint = parent.rect.min + glm::mix(anchorMin, anchorMax, pivot) * parent.rect.size();
    // Subtracted below because screenFrame adds it under the same scale.
    vec2 local = vec2(transform().localPosition());
    // A parent collapsed to zero scale along an axis leaves nothing to move along it.
    for (int i = 0; i < 2; ++i)
        if (parent.scale[i] != 0)
            anchoredPosition[i] = (screen[i] - anchorPoint[i]) / parent.scale[i] - local[i];
}

TB_REGISTER(RectTransform) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("sizeDelta", &RectTransform::sizeDelta);
    t.field("pivot", &RectTransform::pivot);
    // The offsets are computed, so a later write to position, size or pivot changes them.
    t.property<vec2>(
        "offsetMin", [](const RectTransform& r) { return r.offsetMin(); },
        [](RectTransform& r, vec2 v) { r.setOffsetMin(v); });
    t.property<vec2>(
        "offsetMax", [](const RectTransform& r) { return r.offsetMax(); },
        [](RectTransform& r, vec2 v) { r.setOffsetMax(v); });
}

}  // namespace tb
