/*
 * Loads the scene at build index 2 and checks two of its chains of events: one barrel's blast
 * setting off the rest, and a step off the ground ending in the player's death. The fixture's own
 * set-up must run before the scene is loaded, and one frame is stepped after it, so both tests
 * start on a scene that is already running.
 */
#include <gtest/gtest.h>

#include "level/Coin.h"
#include "level/GameDataFixture.h"
#include "level/GameManager.h"
#include "level/OnPlayerFall.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "player/PlayerController.h"
#include "weapons/Destroyable.h"

namespace tbtest {
namespace {

using namespace tb;

// Level 1 as the game loads it: its barrels, coins and the fall volume under it.
class Level1Props : public GameDataFixture<> {
  protected:
    Level1Props() : GameDataFixture("tb_props_l1") {}

    void SetUp() override {
        GameDataFixture::SetUp();
        engine.scenes.loadScene(2);
        engine.frame(1 / 60.0f);
    }
    void seconds(float s) {
        for (int i = 0; i < int(s * 60 + 0.5f); ++i) engine.frame(1 / 60.0f);
    }
    PlayerController& player() { return *engine.findByPath("Player")->getComponent<PlayerController>(); }
};

TEST_F(Level1Props, ShootingOneBarrelChainsThroughAllOfThem) {
    auto barrels = engine.findComponents<Destroyable>();
    ASSERT_GE(barrels.size(), 2u);
    // Held as Refs because the blast may destroy barrels: a Ref to a destroyed one tests false,
    // which the check below accepts as well as blownUp.
    std::vector<Ref<Destroyable>> refs(barrels.begin(), barrels.end());
    barrels[0]->IntanceDestroy(barrels[0]->transform().position() + vec3(-0.3f, 0, 0));
    for (auto& r : refs) EXPECT_TRUE(!r || r->blownUp());
    EXPECT_GE(engine.findComponents<Coin>().size(), 3u);
}

TEST_F(Level1Props, WalkingOffTheLevelEndsInTheFallVolumeWithTheRespawnPointAtTheStart) {
    const vec3 start = player().transform().position();
    OnPlayerFall* fall = engine.findComponent<OnPlayerFall>();
    ASSERT_NE(fall, nullptr);
    ASSERT_NE(fall->respawnPoint.get(), nullptr);
    EXPECT_LT(glm::distance(fall->respawnPoint->transform().position(), start), 0.1f);  // spawned 5 cm up
    // Off each side of the ground (x -12..12, z -12..32).
    player().transform().setPosition(vec3(-14, 1.05f, 20));
    // At most 600 frames, ten seconds of game time, so a missed volume fails instead of looping
    // forever.
    int frames = 0;
    while (!player().died && frames++ < 600) engine.frame(1 / 60.0f);
    EXPECT_TRUE(player().died);
    EXPECT_EQ(GameManager::gameManager(engine)->respawnPoint, fall->respawnPoint->transform().position());
}

}  // namespace
}  // namespace tbtest
