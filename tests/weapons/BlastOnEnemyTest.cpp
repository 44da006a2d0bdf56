#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/EnemyFixture.h"
#include "platform/core/Engine.h"
#include "weapons/Destroyable.h"

namespace tbtest {
namespace {

using tb::vec3;

// A real enemy of the melee template at the origin, a barrel beside it, and the player 60 m off.
class BlastOnEnemy : public EnemyFixture {
  protected:
    tb::Destroyable* barrel = nullptr;

    void place(vec3 at, const std::string& fields) {
        loadLevel({0, 1.05f, -60}, "enemy_melee");
        tb::GameObject* b = tb::instantiateJson(
            engine,
            tb::json::parse(
                R"({"template": "templates/barrel.json", "name": "Barrel", "overrides": {".": {"Destroyable": )" +
                fields + "}}}"),
            "blast test");
        b->transform().setPosition(at);
        frames(2);
        barrel = b->getComponent<tb::Destroyable>();
        ASSERT_NE(barrel, nullptr);
    }
};

TEST_F(BlastOnEnemy, EveryZoneInReachTakesTheDamageUntilTheEnemyDiesAndNothingAfter) {
    // 30 a zone on 100 health: the fourth zone kills, the other two find the enemy dead.
    place({1.5f, 0.45f, 0}, R"({"enemydamageAmount": 30})");
    const int coins = manager().currentCoinAmount;
    std::vector<vec3> before;
    for (const char* name : kParts) before.push_back(part(name).transform().position());
    barrel->IntanceDestroy(vec3(2, 0.45f, 0));
    EXPECT_TRUE(enemy->died);
    EXPECT_EQ(enemy->currentHealth, 0);
    EXPECT_EQ(manager().currentCoinAmount, coins + config("melee").coingiveAmount);
    EXPECT_EQ(manager().currentEnemyKilled, 1);
    // Only the killing zone is knocked, outward from the barrel.
    int knocked = 0;
    for (size_t i = 0; i < std::size(kParts); ++i) {
        SCOPED_TRACE(kParts[i]);
        vec3 v = body(kParts[i]).velocity();
        if (glm::length(v) < 1e-3f) continue;
        ++knocked;
        const vec3 outward = glm::normalize(before[i] - vec3(1.5f, 0.45f, 0));
        EXPECT_GT(glm::dot(glm::normalize(v), outward), 0.999f);
        EXPECT_NEAR(glm::length(v), 500 / body(kParts[i]).mass, 1e-2f);
    }
    EXPECT_EQ(knocked, 1);
}

TEST_F(BlastOnEnemy, ABlastBelowTheHealthOnlyHurtsAndOneOutOfReachDoesNothing) {
    place({1.5f, 0.45f, 0}, R"({"enemydamageAmount": 10})");
    barrel->IntanceDestroy(vec3(2, 0.45f, 0));
    EXPECT_FALSE(enemy->died);
    EXPECT_EQ(enemy->currentHealth, 100 - 10 * int(std::size(kParts)));

    place({9, 0.45f, 0}, "{}");
    barrel->IntanceDestroy(vec3(9.5f, 0.45f, 0));
    EXPECT_EQ(enemy->currentHealth, 100);
    EXPECT_EQ(manager().currentEnemyKilled, 0);
}

}  // namespace
}  // namespace tbtest
