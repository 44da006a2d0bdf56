#pragma once
// A blade's trigger volume turning a touch into damage: a player's blade hurts enemy hit zones by
// region and sets off explosive props, an enemy's blade hurts the player by a fixed amount.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "records/BodyPartDamage.h"
#include "weapons/Owner.h"

namespace tb {

class AudioClip;
class AudioSource;
class Collider;

class MelleWeapon : public Component {
  public:
    Owner weaponOwner = Owner::Player;
    std::vector<BodyPartDamage> bodyPartDamages;  // per region, player blades only
    std::shared_ptr<AudioClip> enemygethitSound;  // once per damaging row
    Ref<AudioSource> ad;                          // the blade's own
    Ref<Collider> coll;                           // the blade's own volume

    int playerDamage = 20;  // what an enemy's blade takes from the player, once per swing

    // Wired to the blade volume's trigger relay with the collider that entered it.
    void MelleDamage(Collider* other);

    void onCreate() override;
    // An enemy's blade hurts the player once per swing (while its volume stays on): the sweep can
    // leave and re-enter the player's capsule within one swing, and that is still one blow.
    void onFrame() override;

  private:
    void playerHit(Collider& other);
    bool playerStruck_ = false;
};

}  // namespace tb
