/*
 * Registers a weapon's fields and its use-spending method by name, checks the limits that depend
 * on the weapon, and keeps the live count in range. Both count methods rely on maxAmount as the
 * upper bound.
 */
#include "records/Item.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/data/Registry.h"
#include "platform/render/Material.h"

namespace tb {

// Testing for above 0 first turns a zero or negative count into 0 without subtracting. With
// maxAmount 10, a count of 10 becomes 9, and 15 becomes 10, since 14 is clamped.
void Item::DecreaseAmount() { totalAmount = totalAmount > 0 ? clampAmount(totalAmount - 1) : 0; }

// std::clamp needs its upper bound at or above the lower one, so a negative maxAmount is treated
// as 0: with -3, the result is 0.
int Item::clampAmount(int amount) const { return std::clamp(amount, 0, std::max(maxAmount, 0)); }

TB_REGISTER(Item) {
    t.field("Name", &Item::Name);
    t.field("itemType", &Item::itemType);
    t.field("stackableType", &Item::stackableType);
    t.field("itemIcon", &Item::itemIcon);
    t.field("iconTint", &Item::iconTint);
    t.field("weaponType", &Item::weaponType);
    t.field("totalAmount", &Item::totalAmount);
    t.field("maxAmount", &Item::maxAmount);
    t.field("attacksSound", &Item::attacksSound);
    t.field("ThrowTemplate", &Item::ThrowTemplate);
    t.field("ThrowSpeed", &Item::ThrowSpeed);
    t.field("ThrowRotOffset", &Item::ThrowRotOffset);
    t.field("damageAmount", &Item::damageAmount);
    t.field("hitRange", &Item::hitRange);
    t.field("bulletclipsize", &Item::bulletclipsize);
    t.field("shootCooldown", &Item::shootCooldown);
    t.field("glowMat", &Item::glowMat);
    t.field("reloadGlowMat", &Item::reloadGlowMat);
    t.field("bodyPartDamages", &Item::bodyPartDamages);
    t.field("shootSound", &Item::shootSound);
    t.method("DecreaseAmount", &Item::DecreaseAmount);
    t.check([](const Item& item, ReadContext& ctx) {
        if (item.maxAmount < 0) {
            ReadContext::Scope s(ctx, "maxAmount");
            ctx.fail("a weapon's maxAmount is 0 or more");
        }
        // The glow shows currentClipSize / bulletclipsize, and an empty clip never fires again.
        if (item.weaponType == WeaponType::Gun && item.bulletclipsize < 1) {
            ReadContext::Scope s(ctx, "bulletclipsize");
            ctx.fail("a gun's bulletclipsize is 1 or more");
        }
    });
}

}  // namespace tb
