#pragma once
// The definition of one weapon: what it is, how it attacks, its sounds, and for a stackable
// weapon how many uses are left. A shared record: hands, the store and owned entries all point
// at the same instance, so `totalAmount` is live state every holder sees.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Record.h"
#include "platform/geometry/SpriteRef.h"
#include "records/BodyPartDamage.h"
#include "records/ItemType.h"
#include "records/StackableType.h"
#include "records/WeaponType.h"

namespace tb {

class AudioClip;
class Material;

class Item : public Record {
  public:
    std::string Name;  // shown by the store
    ItemType itemType = ItemType::Weapon;
    StackableType stackableType = StackableType::NonStackable;
    SpriteRef itemIcon;          // its picture in the weapon indicator and the store (white, tinted)
    Color iconTint{1, 1, 1, 1};  // the weapon indicator's colour while this weapon is open
    WeaponType weaponType = WeaponType::Melle;
    // For Stackbale Item
    int totalAmount = 10;  // uses left: the live count
    int maxAmount = 10;    // bound of totalAmount and of what the store sells, 0 or more
    // For Melle Weapon (and throws): one is drawn for each swing or throw
    std::vector<std::shared_ptr<AudioClip>> attacksSound;
    // For Projectile Weapon
    TemplateRef ThrowTemplate;
    float ThrowSpeed = 0;    // impulse of a throw, along the throw point's forward axis
    vec3 ThrowRotOffset{0};  // Euler degrees added to the camera's to orient a throw
    // For Guns
    int damageAmount = 50;              // flat figure; gun damage comes from bodyPartDamages
    float hitRange = 500;               // metres of the hit ray
    int bulletclipsize = 50;            // shots per clip, 1 or more for a gun
    float shootCooldown = 5;            // seconds of reload once the clip is empty
    std::shared_ptr<Material> glowMat;  // its "_BaseColor" shows clip fill and reload progress
    Gradient reloadGlowMat;             // fraction 0..1 -> glow colour
    std::vector<BodyPartDamage> bodyPartDamages;
    std::shared_ptr<AudioClip> shootSound;

    // One use spent: totalAmount falls by one within 0..maxAmount.
    void DecreaseAmount();
    // A count brought within 0..maxAmount.
    int clampAmount(int amount) const;
};

}  // namespace tb
