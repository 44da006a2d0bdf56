/*
 * Forwards parameterless calls to the player and to the hit volume's enabled flag, keeping no
 * state of its own.
 */
#include "player/GrappleHand.h"

#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "player/PlayerController.h"

namespace tb {

// Starts the volume off, whatever its saved state.
void GrappleHand::onCreate() { SetTriggerFalse(); }

void GrappleHand::Grapple() {
    if (PlayerController* player = playerController.get()) player->Grapple();
}

void GrappleHand::SetTriggerTrue() {
    if (Collider* volume = weapon.get()) volume->setEnabled(true);
}

void GrappleHand::SetTriggerFalse() {
    if (Collider* volume = weapon.get()) volume->setEnabled(false);
}

TB_REGISTER(GrappleHand) {
    t.field("playerController", &GrappleHand::playerController).required();
    // Not required, unlike the player, so a hand without a hit volume is valid.
    t.field("weapon", &GrappleHand::weapon);
    t.method("Grapple", &GrappleHand::Grapple);
    t.method("SetTriggerTrue", &GrappleHand::SetTriggerTrue);
    t.method("SetTriggerFalse", &GrappleHand::SetTriggerFalse);
}

}  // namespace tb
