#pragma once
// The root of a piece of interface: its rectangle is the whole screen. Elements under a canvas
// with a higher sorting order lie on top of (and catch touches before) those of a lower one;
// a nested canvas is part of its outermost canvas.
//
// Sizes and offsets under a canvas are pixels of a screen `referenceHeight` pixels tall: on any
// other screen they scale by its height over that, so a button covers the same share of every
// screen (a thumb's width on a phone whatever its pixel density). 0 keeps them as screen pixels.
#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace tb {

class Canvas : public Component {
  public:
    int sortingOrder = 0;
    float referenceHeight = 0;  // pixels; 0 lays out in screen pixels

    // Screen pixels per interface pixel: the screen's height over referenceHeight, else 1.
    float scaleFactor() const;

    Rect screenRect() const;
    // The outermost enabled canvas above (or on) the object, or nullptr.
    static Canvas* rootOf(GameObject& go);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
