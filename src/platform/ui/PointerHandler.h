#pragma once
// Implemented by components that react to touches on their interface element. The event system
// sends each event to every active, enabled handler on the target object:
//   enter/exit  - the touch moved onto / off the element (or one of its children);
//   down        - the touch began over it (bubbled to the nearest object with a handler);
//   drag        - the touch that went down here moved (wherever it is now);
//   up          - that touch ended, wherever it ended;
//   click       - it ended over the same object that received the down (sent after up; a touch
//                 whose down and up came between the same two frames clicks in the frame that
//                 delivers it and sends its up at the start of the next, so it is held for one
//                 frame). A cancelled touch never clicks.
#include "platform/ui/PointerEventData.h"

namespace tb {

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEventData& e) {}
    virtual void onPointerUp(const PointerEventData& e) {}
    virtual void onPointerClick(const PointerEventData& e) {}
    virtual void onPointerEnter(const PointerEventData& e) {}
    virtual void onPointerExit(const PointerEventData& e) {}
    virtual void onDrag(const PointerEventData& e) {}
};

}  // namespace tb
