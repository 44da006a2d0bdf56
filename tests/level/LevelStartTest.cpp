// Every level of the build list as the game loads it, checked at its first frame for what makes a
// start fair: no enemy within 15 m of the player, no gunner that would notice the player (within
// its find range) with a clear line of fire to the player's eye, and a fall volume under the level.
#include <gtest/gtest.h>

#include <string>

#include "enemies/EnemyAI.h"
#include "level/GameDataFixture.h"
#include "level/OnPlayerFall.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/DataLibrary.h"
#include "platform/physics/PhysicsWorld.h"
#include "records/EnemyConfig.h"
#include "records/EnemyType.h"
#include "records/SceneLayout.h"

namespace tbtest {
namespace {

using namespace tb;

constexpr float kNearestEnemy = 15;  // metres from the start
constexpr float kEnemyEye = 1.5f;    // metres above an enemy's feet: where a gunner's shot leaves
// What shields the start: the level and its props, not the interface (5), dead bodies (8), other
// enemies (12), who walk away, or projectiles (15).
LayerMask shotBlockers() {
    LayerMask m = LayerMask::all();
    m.bits &= ~((1u << 5) | (1u << 8) | (1u << 12) | (1u << 15));
    return m;
}

class LevelStart : public GameDataFixture<::testing::TestWithParam<int>> {
  protected:
    LevelStart() : GameDataFixture("tb_level_start") {}
};

TEST_P(LevelStart, NoEnemyIsNearTheStartOrHasALineOfFireToItAndAFallVolumeIsUnderTheLevel) {
    auto layout = dataLibrary(engine).record<SceneLayout>(engine, "records/scene_layout.json");
    ASSERT_NE(layout, nullptr);
    const int index = layout->firstLevel + GetParam() - 1;
    ASSERT_LE(index, layout->lastLevel);
    engine.scenes.loadScene(index);
    engine.frame(1 / 60.0f);
    GameObject* player = engine.findWithTag("Player");
    GameObject* eye = engine.findWithTag("MainCamera");
    ASSERT_TRUE(player && eye);
    EXPECT_FALSE(engine.findComponents<OnPlayerFall>().empty());

    const vec3 at = eye->transform().position();
    const PhysicsWorld* physics = engine.findSystem<PhysicsWorld>();
    ASSERT_NE(physics, nullptr);
    auto enemies = engine.findComponents<EnemyAI>();
    ASSERT_FALSE(enemies.empty());
    for (EnemyAI* e : enemies) {
        GameObject& body = e->gameObject();
        SCOPED_TRACE(body.name);
        const vec3 feet = body.transform().position();
        const float away = glm::distance(feet, player->transform().position());
        EXPECT_GE(away, kNearestEnemy);
        const EnemyConfig& config = *e->enemyConfig;
        if (config.enemyType != EnemyType::Gunner || away > config.findrange) continue;
        // From a step out of the enemy's own body towards the player: something else is in the way.
        const vec3 from = feet + vec3(0, kEnemyEye, 0);
        const vec3 dir = glm::normalize(at - from);
        const vec3 start = from + dir * 0.6f;
        auto hit = physics->raycast(start, dir, glm::distance(start, at), shotBlockers());
        ASSERT_TRUE(hit.has_value()) << "a clear line of fire to the start";
        const Transform* hitAt = hit->transform();
        ASSERT_NE(hitAt, nullptr);
        EXPECT_NE(hitAt->root(), player) << body.name << " has a clear line of fire to the start";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelStart, ::testing::Range(1, 7),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace tbtest
