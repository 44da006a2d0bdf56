#pragma once
// A fall volume under the level: the player entering it takes 100 (normally dying), and a
// continued game puts them at the respawn point.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class GameObject;

class OnPlayerFall : public Component {
  public:
    static constexpr int kFallDamage = 100;

    Ref<GameObject> respawnPoint;

    void onTriggerEnter(Collider& other) override;
};

}  // namespace tb
