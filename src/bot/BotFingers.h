#pragma once
// The bot's fingers on the touch screen: one on the joystick, one dragging the look-pad, one
// holding FIRE, and taps on JUMP, HOOK and NEXT. They only queue touches, at the controls'
// places on the screen, exactly as a player's fingers arrive; nothing else reaches the game.
#include "platform/core/Math.h"

namespace tb {

class Engine;
class TouchInput;

class BotFingers {
  public:
    enum class Button { Jump, Hook, Next };

    // The look finger drags at most `lookReach` pixels from where it went down before it lifts
    // and starts again, as a thumb does at the edge of its reach.
    explicit BotFingers(float lookReach) : padReach_(lookReach) {}

    // Finds the player's touch controls on the screen; false while the level shows none.
    bool findControls(const Engine& world);
    bool controlsFound() const { return found_; }

    // Each frame, before it runs: the joystick's push (x right, y forwards, length at most 1),
    // the look drag in pixels, whether FIRE is held, and which buttons to tap.
    void stick(TouchInput& touches, vec2 push);
    void look(TouchInput& touches, vec2 drag);
    void fire(TouchInput& touches, bool held);
    void tap(TouchInput& touches, Button button);
    // Lifts every finger.
    void release(TouchInput& touches);

    // Fingers' touch ids: fixed, so a recorded session reads plainly.
    static constexpr int kStickFinger = 1, kLookFinger = 2, kFireFinger = 3, kTapFinger = 4;

  private:
    bool found_ = false;
    vec2 stickCentre_{0}, padCentre_{0}, fireAt_{0}, jumpAt_{0}, hookAt_{0}, nextAt_{0};
    float stickReach_ = 0;  // pixels from the centre that push the stick fully
    float padReach_;
    bool stickDown_ = false, lookDown_ = false, fireDown_ = false;
    vec2 stickAt_{0}, lookAt_{0};
};

}  // namespace tb
