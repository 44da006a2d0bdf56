/*
 * Copies the state of the touch widgets into plain fields in a fixed order: movement, look,
 * buttons, weapon change. A missing widget ends the refresh, and the fields after it keep their
 * previous values. Apart from this, a settings event hides or shows the whole control panel while
 * game time runs.
 */
#include "input/PlayerInputs.h"

#include "input/SwipeButton.h"
#include "input/UIButton.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/DragButton.h"
#include "platform/ui/LookPad.h"
#include "platform/ui/VirtualJoystick.h"
#include "world/LevelEvents.h"

namespace tb {

void PlayerInputs::UpdateInputs() {
    VirtualJoystick* stick = joystick.get();
    if (!stick) return;
    vec3 m = stick->moveInput();
    // The stick reports on the ground plane, so its z becomes the forward y here.
    moveInput = vec2(m.x, m.z);

    LookPad* pad = lookpad.get();
    DragButton* fireDrag = shootLookInput.get();
    if (!pad || !fireDrag) return;
    // Summed so that both touches steer: 3 pixels on the pad and 2 on the fire button give 5.
    lookInput = pad->lookInput() + fireDrag->moveInput();

    UIButton* fire = shootbutton.get();
    UIButton* jump = jumpButton.get();
    UIButton* grapple = grapplebutton.get();
    if (!fire || !jump || !grapple) return;
    Shoot = fire->isPressed();
    isJumping = jump->OnClicked();
    Grappled = grapple->OnClicked();

    SwipeButton* swipe = weaponchangebutton.get();
    if (!swipe) return;
    // Must run before the swipe flags are read below, as it brings them up to date for this frame.
    swipe->HandleSwipe();

    changeWeaponleft = swipe->swipedLeft;
    if (swipe->swipedRight) {
        changeWeaponright = true;
    } else {
        // Asked only without a right swipe, so a swipe and a click in the same frame still make
        // one change.
        UIButton* next = weaponchangeButton.get();
        if (!next) return;
        changeWeaponright = next->OnClicked();
    }
}

void PlayerInputs::onSceneStart() {
    settingsPanel_ =
        LevelEvents::of(engine()).settingsPanelToggled.subscribe(*this, [this] { TogglePanel(); });
    // TogglePanel flips rather than sets, so it relies on this known starting state.
    if (GameObject* panel = inputPanel.get()) panel->setActive(true);
}

void PlayerInputs::TogglePanel() {
    // Only a full pause counts; slowed time, say 0.2, still flips the controls.
    if (engine().time.timeScale == 0) return;
    if (GameObject* panel = inputPanel.get()) panel->flipActive();
}

TB_REGISTER(PlayerInputs) {
    t.field("inputPanel", &PlayerInputs::inputPanel).required();
    t.field("joystick", &PlayerInputs::joystick).required();
    t.field("lookpad", &PlayerInputs::lookpad).required();
    t.field("jumpButton", &PlayerInputs::jumpButton);
    t.field("shootbutton", &PlayerInputs::shootbutton);
    t.field("shootLookInput", &PlayerInputs::shootLookInput);
    t.field("grapplebutton", &PlayerInputs::grapplebutton);
    t.field("weaponchangeButton", &PlayerInputs::weaponchangeButton);
    t.field("weaponchangebutton", &PlayerInputs::weaponchangebutton);
    t.field("Shoot", &PlayerInputs::Shoot);
    t.field("isJumping", &PlayerInputs::isJumping);
    t.field("Grappled", &PlayerInputs::Grappled);
    t.field("changeWeaponleft", &PlayerInputs::changeWeaponleft);
    t.field("changeWeaponright", &PlayerInputs::changeWeaponright);
    t.field("moveInput", &PlayerInputs::moveInput);
    t.field("lookInput", &PlayerInputs::lookInput);
    t.method("UpdateInputs", &PlayerInputs::UpdateInputs);
}

}  // namespace tb
