/*
 * Checks what a melee blade does to the collider it is given, for a blade owned by the player and
 * one owned by an enemy. Player cases fire the trigger event of the blade volume through touch();
 * enemy cases call MelleDamage directly, apart from one where physics raises the event. Each test
 * loads its level with startWithEnemy first, because the helpers look their objects up in it.
 * Outcomes are read from health, from blownUp() and from the voices on the blade's audio source.
 */
#include "weapons/MelleWeapon.h"

#include <gtest/gtest.h>

#include "level/OnTrigger.h"
#include "platform/physics/CharacterController.h"
#include "weapons/CombatFixture.h"
#include "weapons/Destroyable.h"

namespace tbtest {
namespace {

using tb::BodyPartDamageType;
using tb::vec3;

class Blade : public CombatFixture {
  protected:
    tb::GameObject& bladeVolume() { return *engine.findByPath("Player/Camera/Hands/BladeHand/Model/Blade"); }
    tb::MelleWeapon& blade() { return *bladeVolume().getComponent<tb::MelleWeapon>(); }
    // What the blade volume's trigger relay does when `other` enters it.
    void touch(tb::Collider& other) {
        // Fires the event itself, so no overlap or physics step is needed and a test can pick
        // exactly which collider the blade meets.
        bladeVolume().getComponent<tb::OnTrigger>()->onTriggerEnter.invoke(&other);
    }
    int hitSounds() { return sounding(*blade().ad.get(), blade().enemygethitSound.get()); }
};

TEST_F(Blade, APlayerBladeDealsEveryRowOfTheZonesRegionWithOneSoundEach) {
    startWithEnemy({0, 0, 6});
    ASSERT_EQ(blade().weaponOwner, tb::Owner::Player);
    ASSERT_NE(blade().ad.get(), nullptr);
    ASSERT_EQ(blade().coll.get(), bladeVolume().getComponent<tb::Collider>());
    // Rows count only when their region matches the zone. The chest takes 50 and ignores the head
    // row, the arm matches neither row and stays silent, and two chest rows add up to 30 + 5 = 35
    // with a sound for each.
    struct Case {
        const char* zone;
        std::vector<tb::BodyPartDamage> rows;
        int damage, sounds;
    } cases[] = {
        {"Chest", {{BodyPartDamageType::HeadRegion, 100}, {BodyPartDamageType::ChestRegion, 50}}, 50, 1},
        {"LeftArm", {{BodyPartDamageType::HeadRegion, 100}, {BodyPartDamageType::ChestRegion, 50}}, 0, 0},
        {"Chest", {{BodyPartDamageType::ChestRegion, 30}, {BodyPartDamageType::ChestRegion, 5}}, 35, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.zone + std::to_string(c.damage));
        for (auto& v : blade().ad->voices()) ASSERT_FALSE(v.clip) << "quiet before each case";
        enemy->currentHealth = 100;
        blade().bodyPartDamages = c.rows;
        touch(zone(c.zone));
        EXPECT_EQ(100 - enemy->currentHealth, c.damage);
        EXPECT_EQ(hitSounds(), c.sounds);
        if (c.sounds) {
            EXPECT_GE(blade().ad->pitch, 0.7f);
            EXPECT_LE(blade().ad->pitch, 1.0f);
        }
        // Lets the hit sounds run out, since a voice left over would be counted in the next case
        // and trip the quiet check at its top.
        framesUntil([&] { return !blade().ad->isPlaying(); }, 120);
    }
    EXPECT_FALSE(enemy->died);
}

TEST_F(Blade, AnEnemyBladeAlwaysTakesTwentyFromThePlayerAndHurtsNothingElse) {
    startWithEnemy({0, 0, 6}, R"([{"name": "EnemyBlade", "position": [0, 1, 3],
        "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "AudioSource"},
                       {"type": "MelleWeapon", "weaponOwner": "Enemy",
                        "bodyPartDamages": [{"bodyPartDamageType": "HeadRegion", "damageAmount": 100},
                                            {"bodyPartDamageType": "ChestRegion", "damageAmount": 100}]}]}])");
    // Both rows say 100, so a blow that used them would empty the player's health. The drop from
    // 100 to 80 shows that the rows play no part for this owner.
    auto& enemyBlade = *engine.findByPath("EnemyBlade")->getComponent<tb::MelleWeapon>();
    tb::Collider& playerBody = *player->gameObject().getComponent<tb::CharacterController>();
    enemyBlade.MelleDamage(&playerBody);
    EXPECT_EQ(player->currentHealth, 80);
    enemyBlade.MelleDamage(&zone("Chest"));
    enemyBlade.MelleDamage(&zone("Head"));
    EXPECT_EQ(enemy->currentHealth, 100);
    EXPECT_EQ(player->currentHealth, 80);
    // A blade hurts once per swing: the next blow comes after its volume was off.
    enemyBlade.MelleDamage(&playerBody);
    EXPECT_EQ(player->currentHealth, 80);
    tb::Collider& volume = *engine.findByPath("EnemyBlade")->getComponent<tb::Collider>();
    // The volume stays off for a frame before it returns, and the blow after that lands again: 80
    // becomes 60.
    volume.setEnabled(false);
    frames(1);
    volume.setEnabled(true);
    enemyBlade.MelleDamage(&playerBody);
    EXPECT_EQ(player->currentHealth, 60);
}

TEST_F(Blade, AnEnemyBladeVolumeSwitchedOnAroundThePlayerHurtsThroughItsRelay) {
    startWithEnemy({0, 0, 6}, R"([{"name": "EnemyBlade", "position": [0, 1, 3],
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.1, 0.1, 0.9], "enabled": false},
                       {"type": "AudioSource"},
                       {"type": "MelleWeapon", "weaponOwner": "Enemy"},
                       {"type": "OnTrigger", "onTriggerEnter": [
                         {"object": ".", "component": "MelleWeapon", "method": "MelleDamage"}]}]}])");
    tb::GameObject& volume = *engine.findByPath("EnemyBlade");
    // Moved onto the player while its collider is still disabled, so the first check shows that
    // position alone does no harm.
    volume.transform().setPosition(player->transform().position() + vec3(0, 0.3f, 0.3f));
    frames(3);
    EXPECT_EQ(player->currentHealth, 100) << "off between swings";
    volume.getComponent<tb::Collider>()->setEnabled(true);
    // The overlap lasts for several frames, yet health ends at 80 and not lower: one entry gives
    // one blow.
    frames(3);
    EXPECT_EQ(player->currentHealth, 80);
}

TEST_F(Blade, APlayerBladeDamagesAZoneThatIsAlsoAPropAndSetsItOffAndSetsOffABarrel) {
    startWithEnemy({0, 0, 6},
                   R"([{"template": "templates/barrel.json", "name": "Barrel", "position": [4, 0.45, 0]}])");
    // Makes the chest a damage zone and a prop at once, so a single touch has to take both paths:
    // 100 - 50 = 50 health, and the prop blown up.
    auto* prop = part("Chest").addComponent<tb::Destroyable>();
    blade().bodyPartDamages = {{BodyPartDamageType::ChestRegion, 50}};
    touch(zone("Chest"));
    EXPECT_EQ(enemy->currentHealth, 50);
    EXPECT_TRUE(prop->blownUp());

    auto& barrel = *engine.findByPath("Barrel")->getComponent<tb::Destroyable>();
    // The barrel stands about 7.2 from the enemy. This guards against the chest's blast having set
    // it off already, which would make the touch below prove nothing.
    ASSERT_FALSE(barrel.blownUp());
    touch(*engine.findByPath("Barrel")->getComponent<tb::Collider>());
    EXPECT_TRUE(barrel.blownUp());
    // No frame has run since the chest was hit, so its one sound still counts and a sound from the
    // barrel would make two.
    EXPECT_EQ(hitSounds(), 1) << "a prop makes no hit sound";
}

TEST_F(Blade, APlayerBladeOnSceneryDoesNothing) {
    startWithEnemy({0, 0, 6});
    // The floor goes through the same relay as a zone would, so the unchanged values come from how
    // the blade treats the collider and not from a missed contact.
    touch(*engine.findByPath("Floor")->getComponent<tb::Collider>());
    EXPECT_EQ(hitSounds(), 0);
    EXPECT_EQ(enemy->currentHealth, 100);
    EXPECT_EQ(player->currentHealth, 100);
}

}  // namespace
}  // namespace tbtest
