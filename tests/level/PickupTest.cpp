/*
 * Plays small levels written as JSON and checks what happens when coins, fall volumes and loose
 * props meet the player or each other, and when components that draw editor aids run. The fixture
 * puts a floor and a game manager before each test's own objects, and the tests then step the
 * engine until a condition holds or a frame limit runs out. Results are read from the game
 * manager, the player's health, the coin text and the error stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "level/Coin.h"
#include "level/GameManager.h"
#include "level/OnPlayerFall.h"
#include "level/Platform.h"
#include "level/PlatformsSet.h"
#include "level/TestVectors.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Text.h"
#include "player/PlayerFixture.h"
#include "world/DebugOverlay.h"

namespace tbtest {
namespace {

using tb::vec3;

constexpr const char* kManager = R"({"name": "GameManager", "components": [{"type": "GameManager"}]})";

class Pickups : public PlayerFixture {
  protected:
    // Joins the floor, the manager and the given objects into one JSON array. The objects come as
    // a comma-separated list without brackets, and the comma before them is left out when the list
    // is empty, since a trailing comma would not parse.
    void level(const std::string& objects, vec3 spawn = {0, 1.05f, 0}, const std::string& player = "{}") {
        load("[" + std::string(kFloor) + ", " + kManager + (objects.empty() ? "" : ", ") + objects + "]",
             spawn, player);
        frames(1);
    }
    tb::GameManager& manager() { return *tb::GameManager::gameManager(engine); }
    // Returns the number of frames run. The condition is asked before each frame, so 0 means it
    // held already. A result equal to the limit does not tell success from giving up, which is why
    // the tests check the outcome again afterwards.
    template <class F>
    int framesUntil(F done, int limit) {
        int n = 0;
        for (; !done() && n < limit; ++n) engine.frame(kDt);
        return n;
    }
    tb::Text& coinText() { return *engine.findWithTag("CoinText")->getComponent<tb::Text>(); }
};

TEST_F(Pickups, ACoinIsFlungAtThePlayerOnFirstTouchAndCollectedOnTheNextOverlap) {
    // Its range of 2.5 reaches the capsule (radius 0.4) 2.8 ahead, at eye level.
    level(R"({"template": "templates/coin.json", "name": "Coin", "position": [0, 1.05, 2.8]})");
    // The reference turns false when the coin is destroyed, which is how its collection is
    // noticed. The plain reference below is not used after that point.
    tb::Ref<tb::GameObject> coin(engine.findByPath("Coin"));
    tb::Coin& c = *coin->getComponent<tb::Coin>();
    framesUntil([&] { return c.gotplayer; }, 10);
    ASSERT_TRUE(c.gotplayer);
    // The first touch counts nothing; it turns the collider into a trigger, and the overlap after
    // that adds the coin.
    EXPECT_EQ(manager().currentCoinAmount, 0);
    EXPECT_TRUE(c.coll->isTrigger);
    // 100 N s on 10 kg, straight at the player.
    const vec3 v = coin->getComponent<tb::Rigidbody>()->velocity();
    EXPECT_NEAR(glm::length(v), 10, 0.05f);
    // The coin is at z 2.8 and the player at z 0, so the way to the player is -z. A dot product
    // above 0.999 allows about 2.5 degrees of error.
    EXPECT_GT(glm::dot(glm::normalize(v), vec3(0, 0, -1)), 0.999f);

    framesUntil([&] { return !coin; }, 60);
    EXPECT_FALSE(coin);
    EXPECT_EQ(manager().currentCoinAmount, 1);
    EXPECT_EQ(coinText().text, "1");
}

TEST_F(Pickups, ACoinTouchedByAnythingButThePlayerStaysAtRest) {
    level(R"({"template": "templates/coin.json", "name": "Coin", "position": [0, 1, 12]},
             {"name": "Crate", "position": [0.5, 3, 12], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})");
    tb::Coin& c = *engine.findByPath("Coin")->getComponent<tb::Coin>();
    // The crate drops from 2 m above the coin, while the player, 12 m away, is far outside the
    // coin's range.
    frames(60);
    EXPECT_FALSE(c.gotplayer);
    EXPECT_FALSE(c.coll->isTrigger);
    EXPECT_EQ(manager().currentCoinAmount, 0);
}

// Ragged edges of the floor drop the player into a volume whose top lies 2 m under the floor.
class Falls : public Pickups {
  protected:
    // The volume's object stands at y 28, and that position, not the place of the fall, is what a
    // deadly fall records as the respawn point.
    void fallFrom(vec3 spawn, int totalHealth) {
        level(R"({"template": "templates/fall_volume.json", "name": "FallVolume", "position": [0, 28, 0]},
                 {"name": "Crate", "position": [25, 3, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})",
              spawn, R"({"totalHealth": )" + std::to_string(totalHealth) + "}");
    }
    bool hurt() const { return player->currentHealth < player->totalHealth; }
};

TEST_F(Falls, AFallKillsAtOneHundredHealthAndRecordsTheRespawnPoint) {
    fallFrom({30, 1.05f, 0}, 100);
    framesUntil([&] { return hurt(); }, 300);
    EXPECT_EQ(player->currentHealth, 0);
    EXPECT_TRUE(player->died);
    EXPECT_EQ(manager().respawnPoint, vec3(0, 28, 0));
}

TEST_F(Falls, WithMoreHealthAFallOnlyTakesOneHundred) {
    fallFrom({30, 1.05f, 0}, 250);
    framesUntil([&] { return hurt(); }, 300);
    EXPECT_EQ(player->currentHealth, 150);
    EXPECT_FALSE(player->died);
    // The player survives with 250 - 100 = 150, so no respawn point is recorded.
    EXPECT_EQ(manager().respawnPoint, vec3(0));
    frames(60);  // still inside: no second hurt
    EXPECT_EQ(player->currentHealth, 150);
}

TEST_F(Falls, APropFallingThroughTheVolumeHurtsNobody) {
    // The player starts on the middle of the floor and stays there, so the crate alone goes
    // through the volume.
    fallFrom({0, 1.05f, 0}, 100);
    tb::GameObject* crate = engine.findByPath("Crate");
    framesUntil([&] { return crate->transform().position().y < -10; }, 400);
    ASSERT_LT(crate->transform().position().y, -10);
    EXPECT_FALSE(hurt());
}

TEST_F(Pickups, EditorAidsDrawOnlyInTheDebugOverlayAndChangeNothingInPlay) {
    level(
        R"({"name": "Group", "components": [{"type": "PlatformsSet", "platforms": ["Ledge"], "centerOffset": [0, 0, 8]}],
              "children": [
                {"name": "Ledge", "position": [2, 1, 3],
                 "components": [{"type": "Platform", "centerOffset": [0, 0.5, 0], "boundSize": [2, 1, 4]}]},
                {"name": "Ruler", "position": [0, 0, 5], "components": [{"type": "TestVectors", "vector2": "Ledge"}]}]})");
    tb::GameObject* ledge = engine.findByPath("Group/Ledge");
    // Counted before play, so a component added while the overlay is off would show as a
    // difference.
    const size_t parts = ledge->components().size();
    const vec3 start = position();

    testing::internal::CaptureStderr();
    frames(30);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ledge->components().size(), parts);
    EXPECT_EQ(ledge->getComponent<tb::LineRenderer>(), nullptr);
    EXPECT_EQ(position(), start);

    tb::DebugOverlay::enabled(engine) = true;
    testing::internal::CaptureStderr();
    frames(3);
    // From (0, 0, 5) to (2, 1, 3) is (2, 1, -2), whose length is sqrt(4 + 1 + 4) = 3. Three frames
    // ran, but an unchanged distance is logged once.
    std::string log = testing::internal::GetCapturedStderr();
    // The line drawn in the last frame stays until another frame runs, so its points can still be
    // read below.
    tb::DebugOverlay::enabled(engine) = false;
    // The distance from (0, 0, 5) to (2, 1, 3), once while it holds.
    EXPECT_EQ(log, "3\n");
    tb::LineRenderer* wire = ledge->getComponent<tb::LineRenderer>();
    ASSERT_NE(wire, nullptr);
    ASSERT_EQ(wire->positionCount(), tb::DebugOverlay::kBoxPoints);
    // Every corner of the box around (2, 1.5, 3) of size (2, 1, 4) is on the line.
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 4, 2 and 1 of the corner number pick the high side of x, y and z. Corner 5 is 4 +
        // 1, which gives (3, 1, 5).
        vec3 p(corner & 4 ? 3 : 1, corner & 2 ? 2 : 1, corner & 1 ? 5 : 1);
        bool found = false;
        for (int i = 0; i < wire->positionCount(); ++i)
            found |= glm::distance(wire->getPosition(i), p) < 1e-5f;
        EXPECT_TRUE(found) << corner;
    }
    EXPECT_NE(engine.findByPath("Group")->getComponent<tb::LineRenderer>(), nullptr);

    frames(1);
    // The line is disabled and not removed, so the pointer is still valid here.
    EXPECT_FALSE(wire->enabled());
}

}  // namespace
}  // namespace tbtest
