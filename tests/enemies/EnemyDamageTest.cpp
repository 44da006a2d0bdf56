#include <gtest/gtest.h>

#include "camera/CameraController.h"
#include "enemies/EnemyFixture.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"

namespace tbtest {
namespace {

using tb::vec3;

// The player stands 60 m away, beyond the gunner's find range, so the enemy stays put.
class EnemyDamage : public EnemyFixture {
  protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        loadLevel({0, 1.05f, -60});
        frames(2);
        ASSERT_FALSE(enemy->gotplayer);
    }
    vec3 cameraForward() { return manager().MainCamera->transform().forward(); }
};

TEST_F(EnemyDamage, ThreeHitsOfFortyKillOnTheThirdWithOneRewardKillAndKnock) {
    const int coins = manager().currentCoinAmount;
    tb::BodyPart& chest = zone("Chest");
    chest.TakeDamage(40, {0, 1.2f, 0.1f}, vec3(0));
    EXPECT_EQ(enemy->currentHealth, 60);
    EXPECT_TRUE(enemy->HitParticle->isPlaying());
    EXPECT_FLOAT_EQ(enemy->HitParticle->transform().position().y, 1.2f);
    enemy->HitParticle->stop();
    enemy->HitParticle->clear();
    chest.TakeDamage(40, {0, 1.3f, 0.1f}, vec3(0));
    EXPECT_EQ(enemy->currentHealth, 20);
    EXPECT_TRUE(enemy->HitParticle->isPlaying());
    EXPECT_FALSE(enemy->DieParticle->isPlaying());
    EXPECT_FALSE(enemy->died);
    EXPECT_EQ(manager().currentEnemyKilled, 0);

    tb::BodyPart& head = zone("Head");
    head.TakeDamage(40, {0, 1.7f, 0.1f}, vec3(0));
    EXPECT_EQ(enemy->currentHealth, 0);
    EXPECT_TRUE(enemy->died);
    EXPECT_TRUE(enemy->DieParticle->isPlaying());
    EXPECT_FLOAT_EQ(enemy->DieParticle->transform().position().y, 1.7f);
    EXPECT_EQ(manager().currentCoinAmount, coins + config().coingiveAmount);
    EXPECT_EQ(manager().currentEnemyKilled, 1);
    EXPECT_FALSE(enemy->ai->enabled());
    EXPECT_FALSE(enemy->ani->enabled());
    EXPECT_GT(manager().cameraController->trauma, 0.0f);
    // An impulse of 500 along the camera's view on the killing zone only.
    const vec3 expected = cameraForward() * (500.0f / body("Head").mass);
    EXPECT_NEAR(glm::distance(body("Head").velocity(), expected), 0, 1e-3f);
    EXPECT_NEAR(glm::length(body("Chest").velocity()), 0, 1e-3f);
}

TEST_F(EnemyDamage, AGivenForceDirectionKnocksAlongIt) {
    zone("LeftLeg").TakeDamage(1000, {0, 0.5f, 0}, vec3(1, 0, 0));
    EXPECT_TRUE(enemy->died);
    EXPECT_NEAR(glm::distance(body("LeftLeg").velocity(), vec3(500.0f / body("LeftLeg").mass, 0, 0)), 0,
                1e-3f);
}

TEST_F(EnemyDamage, HitsAfterDeathAndNegativeDamageChangeNothing) {
    zone("Chest").TakeDamage(-30, {0, 1, 0}, vec3(0));
    EXPECT_EQ(enemy->currentHealth, 100);
    EXPECT_TRUE(enemy->HitParticle->isPlaying());
    // Five zones in one moment, as one explosion reaches them: one death, one reward, one kill.
    const int coins = manager().currentCoinAmount;
    for (const char* name : kParts) zone(name).TakeDamage(100, {0, 1, 0}, vec3(0, 0, 1));
    EXPECT_EQ(manager().currentCoinAmount, coins + config().coingiveAmount);
    EXPECT_EQ(manager().currentEnemyKilled, 1);
    EXPECT_EQ(enemy->currentHealth, 0);
    // Only the first zone, the killing one, was knocked.
    EXPECT_GT(body("Chest").velocity().z, 1.0f);
    EXPECT_NEAR(glm::length(body("Head").velocity()), 0, 1e-3f);

    bool died = false;
    enemy->TakeDamage(50, {0, 1, 0}, died);
    EXPECT_FALSE(died);
}

TEST_F(EnemyDamage, TheDeadFallAsOneJointedRagdollOnLayerEightThatComesToRest) {
    zone("Chest").TakeDamage(100, {0, 1.2f, 0}, vec3(0, 0, 1));
    for (const char* name : kParts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(part(name).layer(), 8);
        EXPECT_EQ(part(name).tag, "Untagged");
        EXPECT_FALSE(body(name).isKinematic);
    }
    // Dead parts lie on the level and on each other, never on the player's capsule.
    auto& physics = engine.system<tb::PhysicsWorld>();
    EXPECT_TRUE(physics.layersCollide(8, 0));
    EXPECT_TRUE(physics.layersCollide(8, 8));
    EXPECT_FALSE(physics.layersCollide(8, 9));
    // Living zones and lures are kinematic or triggers: their pairs with each other only cost time.
    EXPECT_FALSE(physics.layersCollide(12, 12));
    EXPECT_TRUE(physics.layersCollide(8, 12));

    auto allAsleep = [&] {
        for (const char* name : kParts)
            if (!body(name).isSleeping()) return false;
        return true;
    };
    int n = 0;
    while (!allAsleep() && n < 900) {
        frames(1);
        ++n;
    }
    EXPECT_TRUE(allAsleep()) << "still moving after " << n << " frames";
    const vec3 chest = part("Chest").transform().position();
    EXPECT_LT(chest.y, 0.6f);  // fell from 1.25 m
    EXPECT_GT(chest.y, 0.0f);  // and lies on the floor
    for (const char* name : kParts) {
        SCOPED_TRACE(name);
        const vec3 at = part(name).transform().position();
        EXPECT_GT(at.y, 0.0f);
        EXPECT_LT(glm::distance(at, chest), 1.0f);  // still joined to the chest
        if (auto* joint = part(name).getComponent<tb::CharacterJoint>()) {
            EXPECT_TRUE(joint->isConnected());
        }
    }
}

TEST_F(EnemyDamage, DisableRagDollReturnsTheBodiesToTheAnimation) {
    enemy->EnableRagDoll();
    enemy->DisableRagDoll();
    for (const char* name : kParts) EXPECT_TRUE(body(name).isKinematic);
    EXPECT_TRUE(enemy->ani->enabled());
}

}  // namespace
}  // namespace tbtest

namespace tbtest {
namespace {

using EnemyHeldWeapon = EnemyFixture;

// The blade volume has a kinematic body of its own under the right arm: it goes where the dead
// arm falls instead of hanging in the air.
TEST_F(EnemyHeldWeapon, TheBladeFollowsTheFallingArm) {
    loadLevel({0, 1.05f, -60}, "enemy_melee");
    frames(2);
    zone("Chest").TakeDamage(1000, {0, 1.2f, 0}, tb::vec3(0, 0, 1));
    frames(180);
    const tb::vec3 arm = part("RightArm").transform().position();
    EXPECT_LT(arm.y, 0.8f);
    EXPECT_LT(glm::distance(part("RightArm/Blade").transform().position(), arm), 0.5f);
}

TEST_F(EnemyHeldWeapon, DyingMidSwingSwitchesTheBladeOff) {
    loadLevel({0, 1.05f, -60}, "enemy_melee");
    frames(2);
    enemy->MelleAttack();
    ASSERT_TRUE(enemy->weapon->enabled());
    zone("Head").TakeDamage(1000, {0, 1.7f, 0}, tb::vec3(0));
    frames(120);
    EXPECT_FALSE(enemy->weapon->enabled());
}

TEST_F(EnemyHeldWeapon, AnEnemyMadeInCodeWithoutItsRecordRunsOnTheDefaults) {
    loadLevel({0, 1.05f, -60});
    tb::GameObject* bare = engine.createObject("Bare");
    tb::EnemyAI* made = bare->addComponent<tb::EnemyAI>();
    frames(3);
    EXPECT_EQ(made->currentHealth, tb::EnemyConfig{}.TotalHealth);
    EXPECT_TRUE(made->gotplayer);  // 60 m is within the default find range
}

}  // namespace
}  // namespace tbtest
