#pragma once
// An interface element's rectangle, anchored inside its parent's rectangle. The parent is the
// nearest ancestor with a RectTransform; a Canvas (or no ancestor at all) stands for the whole
// screen. Pixels, origin bottom-left. The object's Transform local position (x, y) moves the
// rectangle by that many pixels (scaled like anchoredPosition), so animation tracks can move
// interface elements; its local scale (x, y) scales the rectangle about its pivot, and scales
// the pixel offsets of everything below it.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Rect.h"

namespace tb {

class RectTransform : public Component {
  public:
    vec2 anchorMin{0.5f, 0.5f};  // fractions 0..1 of the parent rectangle
    vec2 anchorMax{0.5f, 0.5f};
    vec2 anchoredPosition{0};  // pixels from the anchor reference point to the pivot
    vec2 sizeDelta{100, 100};  // pixels added to the anchors' span (the size, when anchors meet)
    vec2 pivot{0.5f, 0.5f};    // fractions of the own rectangle

    // Corners relative to the anchor corners, in pixels (another view of the two fields above).
    vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    vec2 offsetMax() const { return anchoredPosition + sizeDelta * (vec2(1) - pivot); }
    void setOffsetMin(vec2 v);
    void setOffsetMax(vec2 v);
    // Stretches to the parent with the given margins (offsetMin = left/bottom, offsetMax = right/top).
    void stretch(vec2 offMin = vec2(0), vec2 offMax = vec2(0));
    // Sets anchoredPosition so that the pivot lies on the screen point (pixels).
    void setPivotScreenPoint(vec2 screen);

    // The rectangle on screen, computed through the chain of parents each time it is asked.
    Rect screenRect() const;
    vec2 centre() const { return screenRect().centre(); }
    bool contains(vec2 screenPoint) const { return screenRect().contains(screenPoint); }

    // The rectangle this one is anchored in, and the pixel scale its offsets are multiplied by.
    struct Frame {
        Rect rect;
        vec2 scale{1};
    };
    Frame screenFrame() const;
    static Frame parentFrame(const GameObject& go);
};

}  // namespace tb
