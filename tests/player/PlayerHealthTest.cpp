#include <gtest/gtest.h>

#include <limits>

#include "input/AllocationCounter.h"
#include "level/EndMenuProbe.h"
#include "level/GameManager.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "player/PlayerFixture.h"

namespace tbtest {
namespace {

using tb::vec3;

class PlayerHealth : public PlayerFixture {
  protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        load(std::string("[") + kFloor + "]", {0, 1.05f, 0},
             R"({"totalHealth": 100, "hitEffectShowTime": 0.5})");
        frames(2);
        probe.look(engine);
    }
    float overlay() const { return player->hitEffect->alpha; }
    int failuresShown() {
        probe.look(engine);
        return probe.failed;
    }
    EndMenuProbe probe;
};

TEST_F(PlayerHealth, HitsClampHealthToItsRangeAndEveryHitOnTheDeadBodyReportsTheFailureAgain) {
    ASSERT_EQ(player->currentHealth, 100);
    EXPECT_EQ(overlay(), 0);
    struct Hit {
        int damage;
        vec3 respawn;
        int health;
        int failures;  // failures reported so far
    };
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    const Hit hits[] = {
        {30, vec3(0), 70, 0},
        {-20, vec3(0), 90, 0},
        {-50, vec3(0), 100, 0},  // healing stops at totalHealth
        {least, vec3(0), 100, 0},
        {100, vec3(3, 1, 4), 0, 1},  // exactly the rest: dies once
        {10, vec3(0), 0, 2},         // the dead body reports again and replaces the respawn point
        {most, vec3(5, 0, 5), 0, 3},
        {-30, vec3(0), 30, 3},  // still hit and healed after death, without a new report
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(testing::Message() << "damage " << h.damage);
        player->TakeDamage(h.damage, h.respawn);
        EXPECT_EQ(player->currentHealth, h.health);
        EXPECT_EQ(player->healthBar->fillAmount(), h.health / 100.0f);
        EXPECT_EQ(player->healthBar->color, player->healthBarColor.evaluate(h.health / 100.0f));
        EXPECT_EQ(failuresShown(), h.failures);
        EXPECT_EQ(overlay(), 1);
    }
    EXPECT_TRUE(player->died);
    EXPECT_EQ(tb::GameManager::instance(engine)->respawnPoint,
              vec3(5, 0, 5));  // told through the level event
    EXPECT_FALSE(player->playerHands->activeSelf());
}

TEST_F(PlayerHealth, TheOverlayHoldsItsShowTimeThenFadesOverEightTenthsOfASecond) {
    player->TakeDamage(10, vec3(0));
    frames(27);  // 0.45 s
    EXPECT_EQ(overlay(), 1);
    // 54 frames are 0.9 s; 0.4 s of the 0.8 s fade leaves alpha at 0.5.
    frames(27);  // 0.9 s: 0.4 s into the fade
    EXPECT_NEAR(overlay(), 0.5f, 0.05f);
    // A hit during the fade restarts the whole hold and fade.
    player->TakeDamage(10, vec3(0));
    EXPECT_EQ(overlay(), 1);
    frames(27);
    EXPECT_EQ(overlay(), 1);
    frames(33 + 48);  // past 0.5 + 0.8 s
    EXPECT_EQ(overlay(), 0);
}

TEST_F(PlayerHealth, APauseDuringTheHoldKeepsTheOverlayOpaque) {
    player->TakeDamage(10, vec3(0));
    frames(15);
    engine.time.timeScale = 0;
    frames(300);
    EXPECT_EQ(overlay(), 1);
    engine.time.timeScale = 1;
    // 15 + 14 running frames make 0.48 s, still inside the hold; the 300 paused ones must not
    // count.
    frames(14);
    EXPECT_EQ(overlay(), 1);
    frames(20);
    EXPECT_LT(overlay(), 1);
}

TEST_F(PlayerHealth, AHitDuringTheGrapplingFieldOfViewChangeStopsItWhereItIs) {
    pullTowards({0, 20, 30});
    player->Grapple();
    frames(20);
    float fov = player->MainCamera->fieldOfView;
    // Both bounds ensure the change is still under way; at either end the later equality would
    // prove nothing.
    ASSERT_GT(fov, cameraController().normalFov + 5);
    ASSERT_LT(fov, cameraController().grapplingFov - 5);
    player->TakeDamage(1, vec3(0));
    frames(20);
    EXPECT_EQ(player->MainCamera->fieldOfView, fov);
}

TEST_F(PlayerHealth, DeathStopsTheBodyAndHidesTheHands) {
    player->TakeDamage(100, vec3(0));
    EXPECT_TRUE(player->died);
    vec3 at = position();
    tap("JumpButton");
    frames(30);
    EXPECT_EQ(position(), at);
    EXPECT_FALSE(player->isJumping);
    EXPECT_FALSE(player->playerHands->activeInHierarchy());
}

TEST_F(PlayerHealth, WholeFramesOfTheHoldAndFadeAllocateNothing) {
    player->TakeDamage(10, vec3(0));
    frames(2);  // the hit itself starts a sequence, which may allocate
    AllocationCount count;
    // With the two frames before, 92 frames are 1.53 s, past the 1.3 s of hold and fade.
    frames(90);  // the rest of the 0.5 s hold and the whole fade
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(overlay(), 0);
}

}  // namespace
}  // namespace tbtest
