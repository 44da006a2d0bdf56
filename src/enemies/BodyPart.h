#pragma once
// A hit zone of an enemy: one limb with its collider and ragdoll body, naming its body region.
// Weapons turn a hit into damage calls on it by region.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "records/BodyPartDamageType.h"

namespace tb {

class EnemyAI;
class Rigidbody;

class BodyPart : public Component {
  public:
    BodyPartDamageType bodyPartDamageType = BodyPartDamageType::HeadRegion;
    Ref<EnemyAI> enemyAI;  // on this object or the nearest ancestor
    Ref<Rigidbody> rb;     // this zone's own ragdoll body

    // A hit at `particlepos`; a killing hit knocks the zone along `forcedir`, or along the player's
    // view when it is zero.
    void TakeDamage(int damageAmount, vec3 particlepos, vec3 forcedir);
    // The grapple caught this enemy: its navigation stops.
    void DisableAi();

    void onCreate() override;
};

}  // namespace tb
