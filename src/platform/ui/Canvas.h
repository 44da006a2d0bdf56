#pragma once
// The root of a piece of interface: its rectangle is the whole screen. Elements under a canvas
// with a higher sorting order lie on top of (and catch touches before) those of a lower one;
// a nested canvas is part of its outermost canvas.
#include "platform/core/Component.h"
#include "platform/ui/Rect.h"

namespace tb {

class Canvas : public Component {
  public:
    int sortingOrder = 0;

    Rect screenRect() const;
    // The outermost enabled canvas above (or on) the object, or nullptr.
    static Canvas* rootOf(GameObject& go);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
