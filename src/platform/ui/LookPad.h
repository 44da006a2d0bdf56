#pragma once
// Look area: lookInput() is the distance in screen pixels its touch moved since the previous frame.
#include "platform/ui/TouchDragControl.h"

namespace tb {

class LookPad : public TouchDragControl {
  public:
    vec2 lookInput() const { return frameDelta(); }
};

}  // namespace tb
