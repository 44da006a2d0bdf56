#pragma once
// A flying weapon: a knife the player throws or a bullet an enemy fires. It spins from its first
// activation, swerves once at an enemy it passes close to, and on its first contact hurts what
// it hit: an enemy bullet hurts the player and hides (back to its gunner's pool); a player's
// projectile hurts a hit zone by region, then sticks into what it hit or drops loose, and from
// then on is a plain object.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "records/BodyPartDamage.h"
#include "records/ProjectileType.h"
#include "weapons/Owner.h"

namespace tb {

class AudioClip;
class AudioSource;
class Rigidbody;
class TrailRenderer;

class Projectile : public Component {
  public:
    Ref<AudioSource> ad;
    vec3 velocityDir{0};       // launch velocity from the thrower, metres per second; zero for enemy bullets
    bool turntoenemy = false;  // the one swerve has happened
    Owner projectileOwner = Owner::Player;
    ProjectileType projectileType = ProjectileType::Sticky;
    vec3 RotateSpeed{0};  // spin added at first activation, radians per second
    Ref<Rigidbody> rb;
    Ref<TrailRenderer> trailRenderer;             // optional
    std::vector<BodyPartDamage> bodyPartDamages;  // per region, player projectiles only
    std::shared_ptr<AudioClip> headhitsound;
    std::shared_ptr<AudioClip> normalhitsound;

    int playerDamage = 10;  // what an enemy bullet takes from the player

    void onCreate() override;
    void onEnable() override;
    void onContactEnter(const Collision& c) override;
    void onTriggerEnter(Collider& other) override;

  private:
    void enemyHit(GameObject& target, vec3 from);
    void playerHit(GameObject& target);

    bool spun_ = false;   // the spin is added once, not again on each return from the pool
    bool spent_ = false;  // a player projectile's contact is handled; its removal is pending
};

}  // namespace tb
