#pragma once
// The root of a piece of interface: its rectangle is the whole screen. Elements under a canvas
// with a higher sorting order lie on top of (and catch touches before) those of a lower one;
// a nested canvas is part of its outermost canvas.
//
// Sizes and offsets under a canvas are pixels of a screen of `referenceSize`: on any other screen
// they scale by the smaller of its width and height ratios to that, so the interface fits the
// screen and a button covers the same share of it (a thumb's width on a phone whatever its pixel
// density). A zero size keeps them as screen pixels.
#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace tb {

class Canvas : public Component {
  public:
    int sortingOrder = 0;
    vec2 referenceSize{0};  // pixels; zero lays out in screen pixels

    // Screen pixels per interface pixel: the smaller ratio of the screen to referenceSize, else 1.
    float scaleFactor() const;

    Rect screenRect() const;
    // The outermost enabled canvas above (or on) the object, or nullptr.
    static Canvas* rootOf(const GameObject& go);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
