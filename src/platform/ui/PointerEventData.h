#pragma once
// What a pointer handler learns about the touch behind an event.
#include "platform/core/Math.h"

namespace tb {

class GameObject;

struct PointerEventData {
    int pointerId = 0;                   // touch id (the mouse is 0)
    vec2 position{0};                    // screen pixels, origin bottom-left
    vec2 delta{0};                       // pixels moved since this touch's previous event
    vec2 pressPosition{0};               // where the touch went down
    GameObject* pointerPress = nullptr;  // object that received the down (valid during the call)
    GameObject* pointerEnter = nullptr;  // topmost element under the touch now, if any
};

}  // namespace tb
