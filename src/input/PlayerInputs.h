#pragma once
// The touch controls turned into one input state per frame: a move vector, a look vector and
// five flags. The player's frame step refreshes it first; every other reader reads the copies.
// It also keeps the touch controls out from under the settings panel: opening or closing the
// panel flips them during play, or flips the pause menu while the game is paused.
#include "input/InputType.h"
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class GameObject;
class VirtualJoystick;
class LookPad;
class DragButton;
class UIButton;
class SwipeButton;

class PlayerInputs : public Component {
  public:
    Ref<GameObject> inputPanel;  // the panel holding every touch control

    // For Mobile Inputs
    Ref<VirtualJoystick> joystick;
    Ref<LookPad> lookpad;
    Ref<UIButton> jumpButton;
    Ref<UIButton> shootbutton;
    Ref<DragButton> shootLookInput;  // the drag of the touch on the fire button: aiming goes on while firing
    Ref<UIButton> grapplebutton;
    Ref<UIButton> weaponchangeButton;     // next-weapon button
    Ref<SwipeButton> weaponchangebutton;  // weapon-change swipe area

    bool Shoot = false;              // fire button held
    bool isJumping = false;          // jump clicked this frame
    bool Grappled = false;           // grapple clicked this frame
    bool changeWeaponleft = false;   // left swipe this frame
    bool changeWeaponright = false;  // right swipe or next-weapon click this frame
    vec2 moveInput{0};               // x sideways (right +), y forwards; length at most 1
    vec2 lookInput{0};               // screen pixels the look touches moved this frame, not limited

    // Refreshes every value from the controls; a missing control stops the refresh there.
    void UpdateInputs();

    vec2 MoveInput() const { return moveInput; }
    vec2 LookInput() const { return lookInput; }

    void onSceneStart() override;

  private:
    // Listener of the settings panel's open and close: in play the touch controls make way for
    // the panel (while paused the pause menu does, see PauseMenuManager).
    void TogglePanel();

    Subscription settingsPanel_;
};

}  // namespace tb
