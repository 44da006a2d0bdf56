/*
 * Turns a stick push, a look drag, a fire state and button taps into queued down, move and up
 * touches at the centres of the panel's controls. A successful findControls has to come first,
 * because until then the stick, look, fire and tap calls return without queuing anything. Which of
 * the held fingers are down is remembered between calls, so each down is later matched by one up,
 * and release lifts just those still down.
 */
#include "bot/BotFingers.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"
#include "platform/ui/VirtualJoystick.h"

namespace tb {

namespace {
constexpr const char* kPanel = "Player/Canvas/InputPanel/";
// Share of the joystick's reach the thumb pushes at most: a thumb rarely holds the very rim.
constexpr float kStickUse = 0.95f;

bool centreOf(const Engine& world, const char* control, vec2& at) {
    GameObject* go = world.findByPath(std::string(kPanel) + control);
    const RectTransform* rect = go && go->activeInHierarchy() ? go->getComponent<RectTransform>() : nullptr;
    if (!rect) return false;
    at = rect->centre();
    return true;
}
}  // namespace

bool BotFingers::findControls(const Engine& world) {
    // The chain stops at the first control that is missing or inactive; centres after it keep
    // their old values, which found_ being false keeps from use.
    found_ = centreOf(world, "Joystick", stickCentre_) && centreOf(world, "LookPad", padCentre_) &&
             centreOf(world, "FireButton", fireAt_) && centreOf(world, "JumpButton", jumpAt_) &&
             centreOf(world, "GrappleButton", hookAt_) && centreOf(world, "NextWeaponButton", nextAt_);
    if (found_) {
        const auto* stick =
            world.findByPath(std::string(kPanel) + "Joystick")->getComponent<VirtualJoystick>();
        stickReach_ = stick && stick->handleRange > 0 ? stick->handleRange : 100;
    }
    return found_;
}

void BotFingers::stick(TouchInput& touches, vec2 push) {
    if (!found_) return;
    // Only longer pushes are normalised, so a gentle push stays gentle and a zero one is never
    // divided by its length. With a reach of 100, (3, 4) becomes (0.6, 0.8) and lands (57, 76)
    // from the centre.
    if (glm::length(push) > 1) push = glm::normalize(push);
    const vec2 at = stickCentre_ + push * stickReach_ * kStickUse;
    if (!stickDown_) {
        // A zero push never puts the finger down, but once down it slides back to the centre and
        // stays there until release.
        if (push == vec2(0)) return;
        touches.down(kStickFinger, stickCentre_);
        stickDown_ = true;
        stickAt_ = stickCentre_;
    }
    if (at != stickAt_) {
        touches.move(kStickFinger, at);
        stickAt_ = at;
    }
}

void BotFingers::look(TouchInput& touches, vec2 drag) {
    if (!found_ || drag == vec2(0)) return;
    // Tests where the drag would end, so the finger lifts from its last place within reach.
    if (lookDown_ && glm::length(lookAt_ + drag - padCentre_) > padReach_) {
        touches.up(kLookFinger, lookAt_);
        lookDown_ = false;
    }
    if (!lookDown_) {
        // Down at the pad's middle: this frame's turn starts with the next one.
        touches.down(kLookFinger, padCentre_);
        lookDown_ = true;
        lookAt_ = padCentre_;
        return;
    }
    lookAt_ += drag;
    touches.move(kLookFinger, lookAt_);
}

void BotFingers::fire(TouchInput& touches, bool held) {
    if (!found_ || held == fireDown_) return;
    if (held)
        touches.down(kFireFinger, fireAt_);
    else
        touches.up(kFireFinger, fireAt_);
    fireDown_ = held;
}

void BotFingers::tap(TouchInput& touches, Button button) {
    if (!found_) return;
    const vec2 at = button == Button::Jump ? jumpAt_ : button == Button::Hook ? hookAt_ : nextAt_;
    touches.down(kTapFinger, at);
    touches.up(kTapFinger, at);
}

void BotFingers::release(TouchInput& touches) {
    if (stickDown_) touches.up(kStickFinger, stickAt_);
    if (lookDown_) touches.up(kLookFinger, lookAt_);
    if (fireDown_) touches.up(kFireFinger, fireAt_);
    stickDown_ = lookDown_ = fireDown_ = false;
}

}  // namespace tb
