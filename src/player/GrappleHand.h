#pragma once
// Relay on the hand that plays the hook animation: the clips' events start the pull and switch
// the hand's hit volume on and off.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class Collider;
class PlayerController;

class GrappleHand : public Component {
  public:
    Ref<PlayerController> playerController;
    Ref<Collider> weapon;  // the hand's trigger hit volume, off until the grab clip turns it on

    void Grapple();
    void SetTriggerTrue();
    void SetTriggerFalse();

    void onCreate() override;
};

}  // namespace tb
