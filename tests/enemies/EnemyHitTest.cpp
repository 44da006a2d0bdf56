#include <gtest/gtest.h>

#include "enemies/EnemyFixture.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Camera.h"
#include "weapons/WeaponFixture.h"

namespace tbtest {
namespace {

using tb::vec3;

// The real gun hand firing down the camera's ray at a gunner 8 m ahead.
using EnemyGunHit = WeaponFixture;

TEST_F(EnemyGunHit, AGunRayOnAZoneAppliesTheGunsRowForItsRegionAndKnocksAlongTheView) {
    auto& gunner = *tb::dataLibrary(engine).record<tb::EnemyConfig>(engine, "records/enemies/gunner.json");
    gunner.findrange = 1;  // it stands still
    start({{"gun", 0}},
          R"([{"template": "templates/enemy_gunner.json", "name": "Enemy", "position": [0, 0, 8]},
              {"name": "GameManager", "components": [{"type": "GameManager"}]}])");
    tb::EnemyAI& enemy = *engine.findByPath("Enemy")->getComponent<tb::EnemyAI>();
    tb::Rigidbody& head = *engine.findByPath("Enemy/Head")->getComponent<tb::Rigidbody>();
    // The camera looks straight ahead at eye height, across the head.
    holdFire();
    framesUntil([&] { return enemy.died; }, 120);
    releaseFire();
    ASSERT_TRUE(enemy.died);
    EXPECT_EQ(enemy.currentHealth, 0);
    const vec3 view = tb::GameManager::gameManager(engine)->MainCamera->transform().forward();
    EXPECT_GT(glm::dot(glm::normalize(head.velocity()), view), 0.9f);
    EXPECT_EQ(tb::GameManager::gameManager(engine)->currentEnemyKilled, 1);
}

// Level 1 as the game loads it.
class EnemyLevel : public EnemyFixture {
  protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        engine.scenes.loadScene(2);
        frames(120);
    }
};

TEST_F(EnemyLevel, BothEnemiesWaitOnTheMeshAwayFromTheStartAndTheirDeathsCompleteTheLevel) {
    auto enemies = engine.findComponents<tb::EnemyAI>();
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_EQ(manager().enemyAIs, 2);
    for (tb::EnemyAI* e : enemies) {
        SCOPED_TRACE(e->gameObject().name);
        EXPECT_FALSE(e->gotplayer);
        EXPECT_TRUE(e->ai->isOnNavMesh());
        EXPECT_GT(glm::distance(e->transform().position(), manager().Player->transform().position()),
                  e->enemyConfig->findrange + 10);
    }
    for (tb::EnemyAI* e : enemies) {
        auto* zone = engine.findByPath(e->gameObject().name + "/Chest")->getComponent<tb::BodyPart>();
        zone->TakeDamage(1000, zone->transform().position(), vec3(0, 0, 1));
    }
    EXPECT_TRUE(manager().levelCompleted);
}

}  // namespace
}  // namespace tbtest

namespace tbtest {
namespace {

using EnemyLure = EnemyFixture;

// The lure is a trigger, so the player's ground sensor (a trigger too) inside it in mid-air
// does not count as standing on ground.
TEST_F(EnemyLure, ThePlayersGroundSensorIgnoresAnEnemysLureVolume) {
    loadLevel({0, 3.4f, 1.5f});
    for (int i = 0; i < 40; ++i) {
        player->transform().setPosition({0, 3.4f, 1.5f});
        frames(1);
    }
    EXPECT_FALSE(player->isGrounded);
}

}  // namespace
}  // namespace tbtest
