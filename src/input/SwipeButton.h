#pragma once
// Sits on a look-pad and classifies the first movement of each touch on it as a swipe left,
// right, up or down. Each direction flag lives until the end of the frame it was raised in.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace tb {

class LookPad;

class SwipeButton : public Component, public PointerHandler {
  public:
    bool swipeDetected = false;  // the current touch already gave its swipe
    Ref<LookPad> lookpad;        // the look-pad on the same object, taken when created

    // Written only here.
    bool swipedLeft = false;
    bool swipedRight = false;
    bool swipedUp = false;
    bool swipedDown = false;

    // Once per frame, by the input state's refresh.
    void HandleSwipe();

    Sequence SwipedLeft();
    Sequence SwipedRight();
    Sequence SwipedUp();
    Sequence SwipedDown();

    void onCreate() override;
    void onDisable() override;
    void onPointerUp(const PointerEventData& e) override;
};

}  // namespace tb
