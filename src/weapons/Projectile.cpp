/*
 * Carries a thrown or fired object from its launch to its first handled contact. onEnable adds the
 * spin, onTriggerEnter may redirect a player's projectile once, and onContactEnter sends the hit
 * to enemyHit or playerHit by owner. An enemy bullet is hidden and can be used again, so it never
 * sets spent_. A player's projectile sets spent_ at once and finally removes this component,
 * leaving its object in the scene.
 */
#include "weapons/Projectile.h"

#include "enemies/BodyPart.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"
#include "player/PlayerController.h"
#include "records/RegionDamage.h"

namespace tb {

void Projectile::onCreate() {
    rb = gameObject().getComponent<Rigidbody>();
    ad = gameObject().getComponent<AudioSource>();
    trailRenderer = gameObject().getComponent<TrailRenderer>();
}

void Projectile::onEnable() {
    if (spun_) return;
    spun_ = true;
    // A change of angular velocity whatever the mass; kept by the body until it joins the world.
    if (Rigidbody* body = rb.get()) body->setAngularVelocity(body->angularVelocity() + RotateSpeed);
}

void Projectile::onContactEnter(const Collision& c) {
    if (spent_ || !c.collider) return;
    GameObject& target = c.collider->gameObject();
    switch (projectileOwner) {
        case Owner::Enemy:
            // A point back along the bullet's path: where it came from.
            enemyHit(target, transform().position() + c.relativeVelocity);
            break;
        case Owner::Player:
            playerHit(target);
            break;
    }
}

// Swerves for player projectiles alone, and only towards an object tagged Enemy; turntoenemy keeps
// later volumes from bending the path again.
void Projectile::onTriggerEnter(Collider& other) {
    if (spent_ || turntoenemy || projectileOwner == Owner::Enemy || !other.gameObject().compareTag("Enemy"))
        return;
    Rigidbody* body = rb.get();
    if (!body) return;
    // Straight at that enemy with the launch speed, once.
    body->setVelocity(vec3(0));
    // The speed has to be read before velocityDir is overwritten with a unit direction. A
    // velocityDir of (0, 0, 20) gives an impulse of 20 towards the enemy, and the old velocity was
    // zeroed so that it doesn't add to it.
    const float speed = glm::length(velocityDir);
    const vec3 direction =
        normalizedOrZero(other.gameObject().transform().position() - transform().position());
    velocityDir = direction;
    body->addForce(direction * speed, ForceMode::Impulse);
    turntoenemy = true;
}

void Projectile::enemyHit(GameObject& target, vec3 from) {
    if (PlayerController* player = target.getComponent<PlayerController>())
        player->TakeDamageFrom(playerDamage, from);
    // The bullet is hidden whatever it hit, a wall as well as the player.
    gameObject().setActive(false);
}

void Projectile::playerHit(GameObject& target) {
    // Set before anything else, as removal comes later and a further contact until then must not
    // deal damage again.
    spent_ = true;
    // Damage can remove this projectile, the zone or the object that was hit, so all three are
    // held by Ref and tested again before use.
    Ref<Projectile> self(this);
    Ref<GameObject> hit(&target);
    if (TrailRenderer* trail = trailRenderer.get()) trail->setEnabled(false);
    if (BodyPart* part = target.getComponent<BodyPart>()) {
        Ref<BodyPart> zone(part);
        if (AudioSource* source = ad.get())
            source->playOneShot(part->bodyPartDamageType == BodyPartDamageType::HeadRegion ? headhitsound
                                                                                           : normalhitsound);
        // Position and direction are copied into locals before the first row, so later rows don't
        // read them from a projectile that may be gone.
        const vec3 at = transform().position(), along = normalizedOrZero(velocityDir);
        ApplyRegionDamage(bodyPartDamages, part->bodyPartDamageType, [&](int damageAmount) {
            if (BodyPart* z = zone.get()) z->TakeDamage(damageAmount, at, along);
        });
        if (!self) return;  // the damage took this projectile with it
    }
    if (projectileType == ProjectileType::Sticky && hit) {
        // Held by what it hit from now on, a flying ragdoll limb included.
        transform().setParent(hit.get());
        if (Rigidbody* body = rb.get()) {
            body->collisionDetectionMode = CollisionDetectionMode::ContinuousSpeculative;
            // Made kinematic before its removal, so that physics no longer moves the object
            // against its new parent. A projectile that isn't Sticky skips this block and keeps
            // its body, free to fall.
            body->isKinematic = true;
            engine().destroy(body);
        }
    }
    // This removes the component, not the game object, so the knife itself stays where it stuck or
    // fell.
    engine().destroy(this);
}

TB_REGISTER(Projectile) {
    t.field("ad", &Projectile::ad);
    t.field("velocityDir", &Projectile::velocityDir);
    t.field("turntoenemy", &Projectile::turntoenemy);
    t.field("projectileOwner", &Projectile::projectileOwner);
    t.field("projectileType", &Projectile::projectileType);
    t.field("RotateSpeed", &Projectile::RotateSpeed);
    t.field("rb", &Projectile::rb);
    t.field("trailRenderer", &Projectile::trailRenderer);
    t.field("playerDamage", &Projectile::playerDamage).validated([](const int& v) {
        return std::string(v < 0 ? "must be 0 or more (a shot never heals)" : "");
    });
    t.field("bodyPartDamages", &Projectile::bodyPartDamages);
    t.field("headhitsound", &Projectile::headhitsound);
    t.field("normalhitsound", &Projectile::normalhitsound);
}

}  // namespace tb
