/*
 * Maps a pointer position to a value and the value to anchors. A press or drag goes through
 * setFromPointer, setNormalizedValue and setValue, which clamps, redraws and then notifies.
 * Minimum and maximum may be given in either order.
 */
#include "platform/ui/Slider.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

// Pairs each direction with its text name explicitly, so the order of the enumerators does not
// matter here.
TB_ENUM(tb::SliderDirection, {"LeftToRight", tb::SliderDirection::LeftToRight},
        {"RightToLeft", tb::SliderDirection::RightToLeft}, {"BottomToTop", tb::SliderDirection::BottomToTop},
        {"TopToBottom", tb::SliderDirection::TopToBottom})

namespace tb {

namespace {
int axisOf(SliderDirection d) {
    return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
bool reversed(SliderDirection d) {
    return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}
}  // namespace

float Slider::clampValue(float v) const {
    // Sorted because std::clamp requires its lower bound not to exceed the upper one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN fails every ordering comparison, so the clamp would not catch it.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) {
    // Compares clamped values: a raw 5 in the range 0..1 already reads as 1, so setting 1 fires
    // nothing.
    float before = value();
    value_ = clampValue(v);
    updateVisuals();
    if (value_ != before) onValueChanged.invoke(value_);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    updateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A descending range works: from 10 to 0, the value 2
    // gives -8 / -10 = 0.8.
    if (maxValue == minValue) return 0;
    return clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float t) { setValue(minValue + clamp01(t) * (maxValue - minValue)); }

void Slider::onCreate() {
    // Brings a raw value into range and places the visuals without firing the event.
    value_ = clampValue(value_);
    updateVisuals();
}

void Slider::setFromPointer(vec2 position) {
    if (!interactable || !CanvasGroup::effectiveInteractable(gameObject())) return;
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->screenRect();
    int axis = axisOf(direction);
    float span = r.size()[axis];
    if (span <= 0) return;
    // On a rectangle from 100 to 300, a touch at 150 gives 0.25, or 0.75 when reversed. Drags
    // beyond the ends are clamped in setNormalizedValue.
    float t = (position[axis] - r.min[axis]) / span;
    setNormalizedValue(reversed(direction) ? 1 - t : t);
}

void Slider::onPointerDown(const PointerEventData& e) { setFromPointer(e.position); }
void Slider::onDrag(const PointerEventData& e) { setFromPointer(e.position); }

void Slider::updateVisuals() {
    int axis = axisOf(direction);
    float t = normalizedValue();
    if (reversed(direction)) t = 1 - t;
    if (RectTransform* fill = fillRect.get()) {
        // Only the anchors along the slider's axis change. At 0.75 in a reversed direction t is
        // 0.25, so the fill spans 0.25 to 1 and the handle sits at 0.25.
        fill->anchorMin[axis] = reversed(direction) ? t : 0;
        fill->anchorMax[axis] = reversed(direction) ? 1 : t;
    }
    if (RectTransform* h = handleRect.get()) h->anchorMin[axis] = h->anchorMax[axis] = t;
}

TB_REGISTER(Slider) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    // Writing by name stores the raw value, with no event and no redraw.
    t.property<float>(
        "value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.setRawValue(v); });
    t.field("interactable", &Slider::interactable);
    t.field("direction", &Slider::direction);
    t.field("fillRect", &Slider::fillRect);
    t.field("handleRect", &Slider::handleRect);
    t.field("onValueChanged", &Slider::onValueChanged);
    t.method("SetValue", &Slider::setValue);
}

}  // namespace tb
