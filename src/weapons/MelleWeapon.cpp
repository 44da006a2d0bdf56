/*
 * Turns a collider that touched the blade into damage, with weaponOwner choosing the path. An
 * enemy's blade looks for a PlayerController and strikes it at most once until onFrame finds the
 * volume off and clears playerStruck_. A player's blade has no such limit: playerHit applies the
 * matching region rows to a BodyPart, then sets off a Destroyable on the same object. onCreate
 * must have found the collider, since a missing one counts as switched off.
 */
#include "weapons/MelleWeapon.h"

#include "enemies/BodyPart.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "player/PlayerController.h"
#include "records/RegionDamage.h"
#include "weapons/Destroyable.h"

namespace tb {

namespace {
constexpr float kHitPitchMin = 0.7f, kHitPitchMax = 1.0f;  // playback rate of a hit sound
}  // namespace

void MelleWeapon::onCreate() {
    ad = gameObject().getComponent<AudioSource>();
    coll = gameObject().getComponent<Collider>();
}

void MelleWeapon::onFrame() {
    const Collider* blade = coll.get();
    if (!blade || !blade->enabled()) playerStruck_ = false;
}

void MelleWeapon::MelleDamage(Collider* other) {
    if (!other) return;
    switch (weaponOwner) {
        case Owner::Enemy:
            if (PlayerController* player = other->gameObject().getComponent<PlayerController>();
                player && !playerStruck_) {
                playerStruck_ = true;
                player->TakeDamageFrom(playerDamage, transform().position());
            }
            break;
        case Owner::Player:
            playerHit(*other);
            break;
    }
}

void MelleWeapon::playerHit(Collider& other) {
    // The target and its components are held by Ref because damage can remove them while this
    // method still runs; the prop is looked up now but read only after the last row.
    Ref<GameObject> target(&other.gameObject());
    Ref<Destroyable> prop(target->getComponent<Destroyable>());
    if (BodyPart* part = target->getComponent<BodyPart>()) {
        Ref<BodyPart> zone(part);
        ApplyRegionDamage(bodyPartDamages, part->bodyPartDamageType, [&](int damageAmount) {
            // A killing row may take the zone or the blade with it; later rows then find nothing.
            BodyPart* z = zone.get();
            if (!z || !target) return;
            // The touch brings a collider and no contact point, so the hit point is the spot on
            // the blade's bounds nearest the target, or the blade's own position without a
            // collider.
            const Collider* blade = coll.get();
            vec3 hitPoint =
                blade ? blade->closestPointOnBounds(target->transform().position()) : transform().position();
            if (AudioSource* source = ad.get()) {
                source->pitch = engine().random.range(kHitPitchMin, kHitPitchMax);
                source->playOneShot(enemygethitSound);
            }
            z->TakeDamage(damageAmount, hitPoint, vec3(0));
        });
    }
    if (Destroyable* d = prop.get()) d->IntanceDestroy(transform().position());
}

TB_REGISTER(MelleWeapon) {
    t.field("weaponOwner", &MelleWeapon::weaponOwner);
    t.field("playerDamage", &MelleWeapon::playerDamage).validated([](const int& v) {
        return std::string(v < 0 ? "must be 0 or more (a blow never heals)" : "");
    });
    t.field("bodyPartDamages", &MelleWeapon::bodyPartDamages);
    t.field("enemygethitSound", &MelleWeapon::enemygethitSound);
    t.field("ad", &MelleWeapon::ad);
    t.field("coll", &MelleWeapon::coll);
    t.method("MelleDamage", &MelleWeapon::MelleDamage);
}

}  // namespace tb
