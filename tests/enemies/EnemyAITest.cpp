/*
 * Drives one enemy through the real engine and checks how it notices, chases, faces and attacks
 * the player, and how grapples, jumps and level events change that. Each test loads a level
 * through the fixture, moves the player or calls the enemy directly, steps frames of 1/60 s and
 * then reads the enemy's public state and its animator. Tuning records are edited before the level
 * loads, and each load points the enemy at the new object. Tests that need a quiet enemy put the
 * player 60 m away, outside the gunner's shipped find range. Two tests also count heap allocations
 * around the frame step.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "enemies/EnemyFixture.h"
#include "input/AllocationCounter.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"

namespace tbtest {
namespace {

using tb::vec3;

// An enemy of the gunner's tuning without a navigation agent or a rig, facing +z.
tb::json bareEnemy(float yawDegrees = 0) {
    // The yaw is spliced between two raw strings, so 30 becomes "rotation": [0, 30.000000, 0].
    return tb::json::parse(R"({"name": "Enemy", "rotation": [0, )" + std::to_string(yawDegrees) + R"(, 0],
      "components": [{"type": "Animator", "controller": "animators/enemy_gunner.json"},
                     {"type": "EnemyAI", "enemyConfig": "records/enemies/gunner.json"}]})");
}

using EnemyAIBehaviour = EnemyFixture;

TEST_F(EnemyAIBehaviour, WithDefaultTuningItIgnoresAFarPlayerChasesANearOneStopsAndAttacksEveryTwoSeconds) {
    useDefaultTuning();
    // No bullets: their hits would push the player's capsule about.
    loadLevel({0, 1.05f, -120}, "enemy_gunner", R"({".": {"EnemyAI": {"bullets": []}}})");
    // Two seconds at 120 m, so a late reaction would show as well as an immediate one.
    frames(120);
    EXPECT_FALSE(enemy->gotplayer);
    EXPECT_NEAR(glm::length(enemyPosition()), 0, 1e-3f);
    EXPECT_FALSE(enemy->isAttacking);

    // The player appears 99 m away: the enemy runs there and stops about 5 m short.
    player->transform().setPosition({0, 1.05f, -99});
    frames(1);
    EXPECT_TRUE(enemy->gotplayer);
    EXPECT_TRUE(enemy->ai->enabled());
    float topSpeed = 0, topAnimSpeed = 0;
    int n = 0;
    // About 94 m at 5 m/s takes some 19 s; the cap of 2400 frames, 40 s, leaves room for
    // acceleration and ends the loop if no attack comes.
    for (; n < 60 * 40 && !enemy->isAttacking; ++n) {
        frames(1);
        topSpeed = std::max(topSpeed, glm::length(enemy->ai->velocity()));
        topAnimSpeed = std::max(topAnimSpeed, animFloat("Speed"));
    }
    ASSERT_TRUE(enemy->isAttacking) << "no attack after " << n << " frames";
    EXPECT_GT(topSpeed, 4.5f);
    EXPECT_LE(topSpeed, 5.05f);
    EXPECT_GT(topAnimSpeed, 0.9f);
    // Two more seconds let the enemy brake and finish turning before the gap and the facing are
    // measured.
    frames(120);
    const vec3 target = player->transform().position();
    const float gap = glm::distance(enemyPosition(), target);
    EXPECT_GT(gap, 4.0f);
    EXPECT_LT(gap, 5.5f);
    // Facing the camera, and one attack start every 2 s of game time.
    EXPECT_LT(facingError(manager().MainCamera->transform().position()), 2.0f);
    std::vector<double> starts;
    // A change of nextfirerate marks an attack start. Taking the current value first keeps the
    // attack already under way out of the list.
    float last = enemy->nextfirerate;
    int shootStates = 0;
    // Starting at true means a Shoot state already playing is not counted; only a change from
    // another state into Shoot is.
    bool wasShooting = true;
    for (int i = 0; i < 60 * 7; ++i) {
        frames(1);
        if (enemy->nextfirerate != last) {
            starts.push_back(engine.time.time);
            last = enemy->nextfirerate;
        }
        const bool shooting = enemy->ani->currentStateName() == "Shoot";
        shootStates += shooting && !wasShooting;
        wasShooting = shooting;
    }
    ASSERT_GE(starts.size(), 3u);
    // Starts are seen only at frame ends, so an interval may be off by a frame; 1.5 frames allows
    // for that and for rounding.
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 2.0, 1.5 / 60);
    // Every attack plays its animation; the empty pool fires nothing.
    EXPECT_EQ(shootStates, int(starts.size()));
    EXPECT_EQ(enemy->currentbullet, 0);
}

TEST_F(EnemyAIBehaviour, SpeedStaysDampedTowardsZeroWhileTheAgentIsNoFasterThanTheStopSpeed) {
    useDefaultTuning();
    // This has to follow useDefaultTuning, which would overwrite it, and come before the load.
    config().anistopdistance = 10;  // above the agent's top speed of 5
    loadLevel({0, 1.05f, -40});
    float topAnimSpeed = 0;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        topAnimSpeed = std::max(topAnimSpeed, animFloat("Speed"));
    }
    EXPECT_GT(glm::length(enemyPosition()), 3.0f);  // it did run
    EXPECT_LT(topAnimSpeed, 1e-3f);
}

TEST_F(EnemyAIBehaviour, WithoutAnAgentItOnlyTurnsAndAttacksWithinStoppingDistance) {
    useDefaultTuning();
    // The player is about 8.5 m away at a bearing of 45 degrees: near enough to be noticed but
    // beyond the stopping distance. A yaw still at 0 therefore shows that the enemy has not begun
    // to turn.
    loadWith({6, 1.05f, 6}, bareEnemy());
    frames(180);
    EXPECT_TRUE(enemy->gotplayer);
    EXPECT_EQ(enemy->nextfirerate, 0);  // no attack started
    EXPECT_NEAR(yaw(), 0, 1e-3f);
    EXPECT_NEAR(glm::length(enemyPosition()), 0, 1e-6f);

    // Now about 4.2 m away on the same bearing, inside the stopping distance, so turning and
    // attacking begin while the position stays fixed.
    player->transform().setPosition({3, 1.05f, 3});
    frames(180);
    EXPECT_GT(enemy->nextfirerate, 2);  // a second attack started
    EXPECT_LT(facingError(manager().MainCamera->transform().position()), 2.0f);
    EXPECT_NEAR(glm::length(enemyPosition()), 0, 1e-6f);
}

TEST_F(EnemyAIBehaviour, APlayerStraightAboveLeavesTheRotationUnchanged) {
    // With equal x and z the horizontal direction to the player has zero length and cannot be
    // normalized. The starting yaw of 30 degrees makes a reset to no rotation visible too.
    loadWith({0, 1.05f, 0}, bareEnemy(30));
    const tb::quat before = enemy->transform().rotation();
    frames(60);
    EXPECT_TRUE(enemy->gotplayer);
    const tb::quat after = enemy->transform().rotation();
    // A quaternion and its negation are the same rotation, hence the absolute value. A NaN in the
    // rotation would fail this check as well.
    EXPECT_NEAR(std::abs(glm::dot(before, after)), 1, 1e-6f);
}

TEST_F(EnemyAIBehaviour, BulletsFireFromTheGunPointInTurnAndAnEmptyPoolFiresNothing) {
    loadLevel({0, 1.05f, 60});
    frames(1);
    const vec3 gun = enemy->gunpoint->transform().position();
    // Computed once for all the shots, which works because neither the enemy nor the player moves
    // during the test.
    const vec3 aim = glm::normalize(player->transform().position() - gun);
    std::vector<int> slots;
    // Four shots from a pool of three show the index wrapping: slots 0, 1, 2 and then 0 again.
    for (int shot = 0; shot < 4; ++shot) {
        // Read before the shot, because ShootPlayer moves currentbullet on to the next slot.
        const int slot = enemy->currentbullet;
        enemy->ShootPlayer();
        slots.push_back(slot);
        tb::GameObject& bullet = *enemy->bullets[size_t(slot)];
        EXPECT_TRUE(bullet.activeInHierarchy());
        EXPECT_EQ(bullet.transform().parent(), nullptr);
        EXPECT_NEAR(glm::distance(bullet.transform().position(), gun), 0, 1e-4f);
        tb::Rigidbody& rb = *bullet.getComponent<tb::Rigidbody>();
        // throwSpeed acts as an impulse, so the speed is throwSpeed divided by the mass. It is
        // compared before a frame runs, while physics has not yet changed it.
        EXPECT_NEAR(glm::distance(rb.velocity(), aim * (config().throwSpeed / rb.mass)), 0, 1e-3f);
        frames(3);
        EXPECT_GT(glm::dot(bullet.transform().position() - gun, aim), 0.5f);  // it flies
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 0}));

    enemy->bullets.clear();
    // The index stands at 1 after four shots; from 0, any advance on an empty pool would show.
    enemy->currentbullet = 0;
    enemy->ShootPlayer();
    EXPECT_EQ(enemy->currentbullet, 0);
}

TEST_F(EnemyAIBehaviour, RandomAttacksDrawOneToTwoAndTheBladeIsOnOnlyDuringASwing) {
    loadLevel({0, 1.05f, 60}, "enemy_melee");
    ASSERT_EQ(config("melee").randAttacks, 2);
    tb::Collider& blade = *enemy->weapon;
    EXPECT_FALSE(blade.enabled());
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) {
        // A next attack time in the past lets every pass start an attack at once. No frame runs in
        // this loop, so the test makes the calls that the animation would otherwise make.
        enemy->nextfirerate = -1;
        enemy->LookandShootPlayer();
        ASSERT_TRUE(enemy->isAttacking);
        // Read before ResetAttack, which puts RandAttack back to 0. With two equally likely
        // values, 40 draws would practically never miss one.
        drawn.insert(animInt("RandAttack"));
        enemy->MelleAttack();
        EXPECT_TRUE(blade.enabled());
        enemy->ResetAttack();
        EXPECT_FALSE(enemy->isAttacking);
        EXPECT_FALSE(blade.enabled());
        EXPECT_EQ(animInt("RandAttack"), 0);
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2}));
}

TEST_F(EnemyAIBehaviour, TheAttackAnimationsCallBackAndEndTheirAttack) {
    useDefaultTuning("melee");
    loadLevel({0, 1.05f, 4}, "enemy_melee");
    bool bladeSeen = false;
    // The blade is on for only part of the swing, so it is sampled after every frame and the loop
    // stops at the first sighting.
    for (int i = 0; i < 60 && !bladeSeen; ++i) {
        frames(1);
        bladeSeen = enemy->weapon->enabled();
    }
    EXPECT_TRUE(bladeSeen);
    frames(70);
    EXPECT_FALSE(enemy->isAttacking);
    EXPECT_FALSE(enemy->weapon->enabled());

    // The earlier call changed only the melee record; the gunner has its own.
    useDefaultTuning("gunner");
    loadLevel({0, 1.05f, 4});
    // 70 frames are about 1.2 s, less than the 2 s between attacks, so exactly one bullet has left
    // the pool.
    frames(70);
    EXPECT_EQ(enemy->currentbullet, 1);
    EXPECT_FALSE(enemy->isAttacking);
}

TEST_F(EnemyAIBehaviour, AGrappledEnemyStandsStillUntilThePlayerLeavesAndStillDies) {
    useDefaultTuning();
    loadLevel({0, 1.05f, 30});
    // Half a second of chasing first, so the grapple has to stop an enemy that is already moving.
    frames(30);
    ASSERT_TRUE(enemy->gotplayer);
    // The hook catches the chest: the pull starts and the enemy's navigation stops.
    player->grappleCollider = part("Chest").getComponent<tb::Collider>();
    player->Grapple();
    EXPECT_FALSE(enemy->ai->enabled());
    player->ReleaseGrapple();
    const vec3 at = enemyPosition();
    const tb::quat facing = enemy->transform().rotation();
    // The player stays in range for these 3 s after the release, so letting go alone must not
    // restart the chase.
    frames(180);
    EXPECT_NEAR(glm::distance(enemyPosition(), at), 0, 0.05f);
    EXPECT_NEAR(std::abs(glm::dot(facing, enemy->transform().rotation())), 1, 1e-5f);
    EXPECT_FALSE(enemy->isAttacking);

    zone("Chest").TakeDamage(100, at + vec3(0, 1.2f, 0), vec3(0));
    EXPECT_TRUE(enemy->died);
    EXPECT_EQ(manager().currentEnemyKilled, 1);
}

TEST_F(EnemyAIBehaviour, LeavingTheFindRangeStopsTheChaseAndComingBackRestartsIt) {
    useDefaultTuning();
    loadLevel({0, 1.05f, 30});
    frames(10);
    // Switches the chase off by hand; the later return into range has to switch it on again.
    enemy->DisableAi();
    player->transform().setPosition({0, 1.05f, 130});
    frames(2);
    EXPECT_FALSE(enemy->gotplayer);
    EXPECT_FALSE(enemy->ai->enabled());
    player->transform().setPosition({0, 1.05f, 30});
    frames(60);
    EXPECT_TRUE(enemy->gotplayer);
    EXPECT_TRUE(enemy->ai->enabled());
    EXPECT_GT(enemyPosition().z, 1.0f);
}

TEST_F(EnemyAIBehaviour, TheGameManagerCountsEnemiesAndRepointsThemTwoSecondsAfterAContinue) {
    loadLevel({0, 1.05f, 60});
    frames(1);
    EXPECT_EQ(manager().enemyAIs, 1);
    tb::GameObject* oldPlayer = enemy->player.get();
    tb::GameObject* stand_in = engine.createObject("StandIn");
    // The enemy keeps its own player reference, so replacing the manager's has no effect on it
    // until the sequence reaches its update.
    manager().Player = stand_in;
    manager().startSequence(manager().UpdateEnemys());
    // 110 frames are 1.83 s and the next 15 make 2.08 s, which brackets the two-second wait from
    // both sides.
    frames(110);
    EXPECT_EQ(enemy->player.get(), oldPlayer);
    frames(15);
    EXPECT_EQ(enemy->player.get(), stand_in);
}

TEST_F(EnemyAIBehaviour, TheFrameStepAllocatesNothingWhileChasingAndAttacking) {
    useDefaultTuning();
    loadLevel({0, 1.05f, 25});
    frames(60);
    int64_t allocations = 0;
    bool attacked = false;
    for (int i = 0; i < 600; ++i) {
        // Only this extra onFrame call is counted; stop comes before the engine frame, so
        // allocations elsewhere in the engine stay out of the total.
        AllocationCount count;
        enemy->onFrame();
        count.stop();
        frames(1);
        allocations += count.allocations();
        attacked = attacked || enemy->isAttacking;
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(attacked);
    // Together with the attack seen above, this proves that the zero count covers both chasing and
    // attacking, not an idle enemy.
    EXPECT_GT(enemyPosition().z, 10.0f);
}

TEST_F(EnemyAIBehaviour, FiringFromItsPoolAllocatesNothingOnceEachBulletHasFlownOnce) {
    loadLevel({0, 1.05f, 8});
    // About 537 million health keeps the player alive through all the hits of the warm-up and the
    // measurement.
    player->totalHealth = player->currentHealth = 1 << 29;
    // Warm-up: every slot is shown, hits and is hidden at least once.
    int warmupShots = 0;
    // A changed slot index counts as one shot. Four shots take a pool of three through every slot
    // and back to the first.
    for (int i = 0, slot = enemy->currentbullet; i < 900 && warmupShots < 4; ++i) {
        frames(1);
        warmupShots += enemy->currentbullet != slot;
        slot = enemy->currentbullet;
    }
    ASSERT_GE(warmupShots, 4);
    int64_t allocations = 0;
    int shots = 0, hits = 0, slot = enemy->currentbullet, health = player->currentHealth;
    for (int i = 0; i < 720; ++i) {
        AllocationCount count;
        // The engine is stepped directly so that the count spans one whole frame, bullets and hits
        // included.
        engine.frame(kDt);
        count.stop();
        allocations += count.allocations();
        shots += enemy->currentbullet != slot;
        // Any drop in health since the last frame counts as one hit, whatever its damage.
        hits += player->currentHealth < health;
        slot = enemy->currentbullet;
        health = player->currentHealth;
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(shots, 5);
    EXPECT_GE(hits, shots - 1);  // the last shot may still be in flight
    int shown = 0;
    for (auto& b : enemy->bullets) shown += b->activeSelf();
    EXPECT_LE(shown, 1);
}

}  // namespace
}  // namespace tbtest

namespace tbtest {
namespace {

// Each attack animation ends by calling ResetAttack, even when a jump link starts during it; an
// attack cut short would leave the enemy attacking for ever.
class EnemyAnimation : public EnemyFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnemyAnimation, AJumpDuringAnAttackStillEndsIt) {
    loadWith({2, 1.05f, 2}, tb::json::parse(std::string(R"({"name": "Enemy", "components": [
               {"type": "Animator", "controller": "animators/)") +
                                            GetParam() + R"(.json"},
               {"type": "EnemyAI", "enemyConfig": "records/enemies/gunner.json"}]})"));
    // The player is about 2.8 m away, so the attack starts within three frames.
    frames(3);
    ASSERT_TRUE(enemy->isAttacking);
    // This enemy has no agent to cross a link, so the test raises the animator's jump flag itself,
    // holds it for 0.1 s in mid-attack and lowers it.
    enemy->ani->setBool(enemy->isjumpingid, true);
    frames(6);
    enemy->ani->setBool(enemy->isjumpingid, false);
    frames(60);
    EXPECT_FALSE(enemy->isAttacking);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EnemyAnimation, ::testing::Values("enemy_gunner", "enemy_melee"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tbtest

namespace tbtest {
namespace {

// Two platforms split by a 2 m gap and joined by a jump link; the player waits on the far one.
constexpr const char* kLinkedPlatforms = R"([
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "PlatformA", "position": [0, -0.5, -8], "scale": [10, 1, 14], "components": [{"type": "BoxCollider"}]},
  {"name": "PlatformB", "position": [0, -0.5, 10], "scale": [10, 1, 18], "components": [{"type": "BoxCollider"}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSettings", "agentRadius": 0.4,
    "jumpLinks": [{"start": [0, 0, -1.6], "end": [0, 0, 1.6], "radius": 0.5, "bidirectional": true}]}]},
  {"template": "templates/enemy_gunner.json", "name": "Enemy", "position": [0, 0, -10],
   "overrides": {".": {"EnemyAI": {"bullets": []}}}}
])";

using EnemyJump = EnemyFixture;

// The platforms end at z = -1 and z = 1, so the link is the only way from the start at z = -10 to
// the player at z = 12.
TEST_F(EnemyJump, CrossingAJumpLinkSetsIsJumpingAndPlaysTheJump) {
    useDefaultTuning();
    load(kLinkedPlatforms, {0, 1.05f, 12});
    // load does not set the fixture's enemy pointer, unlike loadLevel and loadWith.
    enemy = engine.findByPath("Enemy")->getComponent<tb::EnemyAI>();
    bool jumped = false, jumpPlayed = false;
    for (int i = 0; i < 600 && enemyPosition().z < 3; ++i) {
        frames(1);
        jumped = jumped || enemy->isJumping;
        jumpPlayed = jumpPlayed || enemy->ani->currentStateName() == "Jump";
        // Checked on every frame, so the animator flag may not lag behind isJumping at take-off or
        // landing.
        EXPECT_EQ(enemy->ani->getBool(enemy->isjumpingid), enemy->isJumping);
    }
    EXPECT_GT(enemyPosition().z, 3.0f);  // over the gap
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(jumpPlayed);
    frames(30);
    EXPECT_FALSE(enemy->isJumping);
}

}  // namespace
}  // namespace tbtest
