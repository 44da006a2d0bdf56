/*
 * Turns look-pad movement into one-frame direction flags. HandleSwipe reads the pad, raises one
 * flag and starts the matching sequence, which lowers it at the end of the frame. swipeDetected
 * then blocks further swipes until the pointer goes up or the component is disabled.
 */
#include "input/SwipeButton.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/LookPad.h"

namespace tb {

namespace {
// Squared pixel length below which a movement counts as none.
constexpr float kStillSq = 1e-10f;
}  // namespace

void SwipeButton::onCreate() { lookpad = gameObject().getComponent<LookPad>(); }

// The flag is up when this returns, so a caller can read it straight away in the same frame.
void SwipeButton::HandleSwipe() {
    LookPad* pad = lookpad.get();
    if (!pad) return;
    vec2 v = pad->lookInput();
    // Compares squared lengths to spare a square root: 1e-10 squared pixels is a movement of
    // 0.00001 pixel. A still touch does not use up its swipe.
    if (glm::dot(v, v) < kStillSq || swipeDetected) return;
    // Ties go to the vertical axis.
    if (std::abs(v.x) > std::abs(v.y)) {
        // The larger axis decides and its sign gives the direction: (5, -2) is a right swipe,
        // while (3, -3) is a tie and goes down.
        if (v.x > 0) {
            swipedRight = true;
            startSequence(SwipedRight());
        } else {
            swipedLeft = true;
            startSequence(SwipedLeft());
        }
    } else if (v.y > 0) {
        swipedUp = true;
        startSequence(SwipedUp());
    } else {
        swipedDown = true;
        startSequence(SwipedDown());
    }
    // Latches after any direction, so a finger that turns back in the same touch gives no second
    // swipe.
    swipeDetected = true;
}

// The wait is what keeps the flag readable for the rest of the frame; the other three sequences
// work alike.
Sequence SwipeButton::SwipedLeft() {
    co_await EndOfFrame{};
    swipedLeft = false;
}

Sequence SwipeButton::SwipedRight() {
    co_await EndOfFrame{};
    swipedRight = false;
}

Sequence SwipeButton::SwipedUp() {
    co_await EndOfFrame{};
    swipedUp = false;
}

Sequence SwipeButton::SwipedDown() {
    co_await EndOfFrame{};
    swipedDown = false;
}

// Hidden, the area never hears its touch end, and its look-pad lets go of that touch.
void SwipeButton::onDisable() { swipeDetected = false; }

// Lifting the finger arms the area for the next touch.
void SwipeButton::onPointerUp(const PointerEventData&) { swipeDetected = false; }

TB_REGISTER(SwipeButton) {
    t.field("swipeDetected", &SwipeButton::swipeDetected);
    t.field("lookpad", &SwipeButton::lookpad);
    t.field("swipedLeft", &SwipeButton::swipedLeft);
    t.field("swipedRight", &SwipeButton::swipedRight);
    t.field("swipedUp", &SwipeButton::swipedUp);
    t.field("swipedDown", &SwipeButton::swipedDown);
    t.method("HandleSwipe", &SwipeButton::HandleSwipe);
    t.method("SwipedLeft", &SwipeButton::SwipedLeft);
    t.method("SwipedRight", &SwipeButton::SwipedRight);
    t.method("SwipedUp", &SwipeButton::SwipedUp);
    t.method("SwipedDown", &SwipeButton::SwipedDown);
}

}  // namespace tb
