#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/EnemyFixture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "weapons/MelleWeapon.h"

namespace tbtest {
namespace {

using tb::vec3;

// The shipped tuning against a full-health player who stands still in reach of one enemy.
class EnemyFairness : public EnemyFixture {
  protected:
    // Seconds until the player's health first reaches zero, or `limit` when it never does.
    float secondsToDeath(float limit) {
        for (int i = 1; i <= int(limit / kDt); ++i) {
            frames(1);
            if (player->currentHealth <= 0) return float(i) * kDt;
        }
        return limit;
    }
    // The skinned body glows with the attack cue.
    tb::Color bodyEmission() { return enemy->gameObject().getComponent<tb::SkinnedMeshRenderer>()->emission; }
};

struct MeleeCase {
    const char* name;
    float distance;  // metres from the fighter to the player, who stands in front of it
};

class MeleeTimeToKill : public EnemyFairness, public ::testing::WithParamInterface<MeleeCase> {};

// Close contact, an arm's length and the edge of reach: a new player has at least 3 s to fight
// back or leave, and standing there still ends in death within 10 s.
TEST_P(MeleeTimeToKill, TakesAtLeastThreeSecondsAndAtMostTen) {
    loadLevel({0, 1.05f, GetParam().distance}, "enemy_melee");
    const float t = secondsToDeath(12);
    EXPECT_GE(t, 3.0f);
    EXPECT_LE(t, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Distances, MeleeTimeToKill,
                         ::testing::Values(MeleeCase{"contact", 0.7f}, MeleeCase{"arm", 1.0f},
                                           MeleeCase{"reach", 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GunnerCase {
    const char* name;
    float distance;
};

class GunnerFiveSeconds : public EnemyFairness, public ::testing::WithParamInterface<GunnerCase> {};

// Five seconds in the open in one gunner's line of fire costs some health, never more than half.
TEST_P(GunnerFiveSeconds, CostsAtMostHalfTheHealth) {
    loadLevel({0, 1.05f, GetParam().distance}, "enemy_gunner");
    frames(int(5.0f / kDt));
    const int lost = player->totalHealth - player->currentHealth;
    EXPECT_LE(lost, player->totalHealth / 2);
    EXPECT_GE(lost, 10);
}

INSTANTIATE_TEST_SUITE_P(Distances, GunnerFiveSeconds,
                         ::testing::Values(GunnerCase{"near", 4}, GunnerCase{"mid", 12},
                                           GunnerCase{"far", 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyFairness, OneSwingHurtsThePlayerOnceEvenIfTheBladeReentersItsCapsule) {
    loadLevel({0, 1.05f, 60}, "enemy_melee");
    tb::MelleWeapon& blade = *part("RightArm/Blade").getComponent<tb::MelleWeapon>();
    tb::Collider* capsule = player->gameObject().getComponent<tb::Collider>();
    ASSERT_NE(capsule, nullptr);
    enemy->MelleAttack();
    frames(1);
    blade.MelleDamage(capsule);
    blade.MelleDamage(capsule);  // out of the sweep and back in
    frames(1);
    blade.MelleDamage(capsule);
    EXPECT_EQ(player->currentHealth, player->totalHealth - blade.playerDamage);
    // The next swing is a new blow.
    enemy->ResetAttack();
    frames(1);
    enemy->MelleAttack();
    frames(1);
    blade.MelleDamage(capsule);
    EXPECT_EQ(player->currentHealth, player->totalHealth - 2 * blade.playerDamage);
}

class AttackCue : public EnemyFairness, public ::testing::WithParamInterface<const char*> {};

// Over 8 s in reach every attack glows from its start until its blow, at least 0.3 s, and every
// hit the player takes follows a blow whose cue was seen.
TEST_P(AttackCue, GlowsAtLeastAThirdOfASecondBeforeEveryBlowAndNoHitComesUncued) {
    const std::string kind = GetParam();
    loadLevel({0, 1.05f, kind == "enemy_melee" ? 1.0f : 10.0f}, kind);
    const tb::Color rest = bodyEmission();
    const tb::Color glow = enemy->enemyConfig->attackCueColor;
    ASSERT_FALSE(glow == rest);
    double cueStart = -1;
    int blows = 0, hits = 0, cues = 0;
    bool wasShowing = false, bladeWasOn = false;
    int health = player->currentHealth;
    int lastBullet = enemy->currentbullet;
    for (int i = 0; i < int(8.0f / kDt); ++i) {
        frames(1);
        const double now = engine.time.time;
        const bool showing = enemy->attackCueShowing();
        EXPECT_TRUE(bodyEmission() == (showing ? glow : rest)) << "at " << now;
        if (showing && !wasShowing) {
            cueStart = now;
            ++cues;
        }
        // The blow: the blade switched on or a bullet left the gun.
        const bool bladeOn = enemy->weapon && enemy->weapon->enabled();
        const bool blow = kind == "enemy_melee" ? bladeOn && !bladeWasOn : enemy->currentbullet != lastBullet;
        bladeWasOn = bladeOn;
        if (blow) {
            ++blows;
            EXPECT_TRUE(wasShowing) << "a blow with no cue before it at " << now;
            EXPECT_GE(now - cueStart, 0.3) << "blow at " << now;
            EXPECT_FALSE(showing);
        }
        lastBullet = enemy->currentbullet;
        if (player->currentHealth < health) {
            ++hits;
            EXPECT_GT(blows, 0) << "a hit with no blow before it at " << now;
            EXPECT_LE(hits, blows);
            health = player->currentHealth;
        }
        wasShowing = showing;
    }
    EXPECT_GE(blows, 3);
    EXPECT_GE(hits, 2);
    EXPECT_GE(cues, blows);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AttackCue, ::testing::Values("enemy_gunner", "enemy_melee"),
                         [](const auto& info) { return std::string(info.param).substr(6); });

TEST_F(EnemyFairness, ADeadEnemyStopsGlowingAndEachEnemyGlowsAlone) {
    loadLevel({0, 1.05f, 1.0f}, "enemy_melee");
    const tb::Color rest = bodyEmission();
    for (int i = 0; i < 120 && !enemy->attackCueShowing(); ++i) frames(1);
    ASSERT_TRUE(enemy->attackCueShowing());
    // The glow is on this enemy's own body (its renderer's emission) and its blade's own material
    // copy; the shared blade record, and every other enemy drawn with it, stays dark.
    auto shared = tb::dataLibrary(engine).record<tb::Material>(engine, "records/materials/blade_steel.json");
    auto* blade = engine.findByPath("Enemy/RightArm/Blade/Model")->getComponent<tb::MeshRenderer>();
    EXPECT_NE(shared.get(), &blade->material());
    EXPECT_FALSE(shared->emission == blade->material().emission);
    zone("Chest").TakeDamage(1000, {0, 1.2f, 0}, vec3(0));
    EXPECT_FALSE(enemy->attackCueShowing());
    EXPECT_TRUE(bodyEmission() == rest);
}

}  // namespace
}  // namespace tbtest
