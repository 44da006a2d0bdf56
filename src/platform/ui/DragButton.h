#pragma once
// A button that also reports the drag of its touch: moveInput() is the distance in screen pixels
// the touch on it moved since the previous frame (so aiming goes on while firing).
#include "platform/ui/TouchDragControl.h"

namespace tb {

class DragButton : public TouchDragControl {
  public:
    vec2 moveInput() const { return frameDelta(); }
};

}  // namespace tb
