#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/core/Math.h"
#include "sim/SimTestSupport.h"

namespace tbtest {
namespace {

using tb::vec3;

// The player's position dumps of a scenario run on the first level, in frame order.
struct Walk {
    std::vector<vec3> positions;
    int slopeFrames = 0;                    // frames whose slope test reported a steep slope
    std::vector<bool> grappling, grounded;  // isGrappling and isGrounded dumps, in frame order
    vec3 last() const { return positions.back(); }
    float maxOf(int axis) const {
        float m = -1e9f;
        for (auto& p : positions) m = std::max(m, p[axis]);
        return m;
    }
};

Walk run(const char* scenario) {
    auto r = sim(std::string(TB_TESTS_DIR) + "/scenarios/" + scenario, true);
    EXPECT_EQ(r.status, 0) << r.out;
    Walk w;
    std::stringstream ss(r.out);
    std::string line;
    while (std::getline(ss, line)) {
        auto j = nlohmann::ordered_json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        if (j["field"] == "position")
            w.positions.push_back(vec3(j["value"][0], j["value"][1], j["value"][2]));
        if (j["field"] == "onSlope") w.slopeFrames += j["value"].get<bool>();
        if (j["field"] == "isGrappling") w.grappling.push_back(j["value"].get<bool>());
        if (j["field"] == "isGrounded") w.grounded.push_back(j["value"].get<bool>());
    }
    EXPECT_FALSE(w.positions.empty()) << r.out;
    if (w.positions.empty()) w.positions.push_back(vec3(NAN));
    return w;
}

// Level 1: floor top at y = 0 with the spawn at the origin; a 20 degree ramp along +z from z = 4
// up to a platform 2.74 high over z 11.5..18 whose far edge is a ledge; a 70 degree slope rising
// along +x from x = 4; a wall whose face is at x = -8; a high ledge over x -12..-6, z 13..23 with
// its top at y = 6, and a hook target above its near corner at (-7.5, 8.4, 15). The body centre
// stands 1 above its floor.

TEST(PlayerWalksLevel1, ForwardUpTheRampOntoThePlatform) {
    Walk w = run("player_level1_ramp.scenario.json");
    EXPECT_GT(w.last().z, 11.5f);
    EXPECT_LT(w.last().z, 18);
    EXPECT_NEAR(w.last().y, 3.74f, 0.15f);
    EXPECT_NEAR(w.last().x, 0, 0.05f);
}

TEST(PlayerWalksLevel1, OnPastTheLedgeAndFallsToTheFloor) {
    Walk w = run("player_level1_ledge.scenario.json");
    EXPECT_GT(w.maxOf(1), 3.6f);  // was up on the platform
    EXPECT_GT(w.last().z, 18.5f);
    EXPECT_NEAR(w.last().y, 1.0f, 0.15f);
}

TEST(PlayerWalksLevel1, SidewaysIntoTheWallAndStopsAtIt) {
    Walk w = run("player_level1_wall.scenario.json");
    EXPECT_NEAR(w.last().x, -8 + 0.4f, 0.15f);
    EXPECT_NEAR(w.last().z, 0, 0.05f);
    EXPECT_NEAR(w.last().y, 1.0f, 0.15f);
}

TEST(PlayerWalksLevel1, JumpsOntoTheSteepSlopeAndSlidesBackOff) {
    Walk w = run("player_level1_steep.scenario.json");
    EXPECT_GT(w.slopeFrames, 0);
    EXPECT_GT(w.maxOf(1), 1.3f);  // got onto the slope
    EXPECT_LT(w.last().x, 3.2f);  // walking alone stops at the toe, x = 3.72
    EXPECT_NEAR(w.last().y, 1.0f, 0.15f);
}

TEST(PlayerWalksLevel1, AimsAtTheHookFromTheStartAndIsPulledUpOntoTheHighLedge) {
    Walk w = run("player_level1_grapple.scenario.json");
    ASSERT_FALSE(w.grappling.empty());
    EXPECT_TRUE(std::find(w.grappling.begin(), w.grappling.end(), true) != w.grappling.end());
    EXPECT_FALSE(w.grappling.back());  // arrived and released
    EXPECT_TRUE(w.grounded.back());
    // Standing on the ledge top, inside its edges, and at rest over the last dumps.
    EXPECT_NEAR(w.last().y, 7.0f, 0.1f);
    EXPECT_GT(w.last().x, -11.6f);
    EXPECT_LT(w.last().x, -6.4f);
    EXPECT_GT(w.last().z, 13.4f);
    EXPECT_LT(w.last().z, 22.6f);
    ASSERT_GE(w.positions.size(), 3u);
    EXPECT_LT(glm::distance(w.positions[w.positions.size() - 3], w.last()), 0.05f);
}

// Level 2 by touches alone: the gun is picked with NEXT, the hook flies the player in at the
// nearest blade enemy and look-pad aim with fire-button shots finishes all four enemies.
// A level played to its end by touches alone: every enemy killed, the level completed, the player alive.
struct LevelRun {
    const char* scenario;
    std::vector<const char*> enemies;
    bool grapples;    // the run hooks in at an enemy
    float minTravel;  // how far from the spawn at the origin the player ends, at least
};

void PrintTo(const LevelRun& lv, std::ostream* os) { *os << lv.scenario; }

class PlayerPlaysLevel : public ::testing::TestWithParam<LevelRun> {};

TEST_P(PlayerPlaysLevel, KillsEveryEnemyAndCompletesTheLevelAlive) {
    const LevelRun& lv = GetParam();
    auto r = sim(std::string(TB_TESTS_DIR) + "/scenarios/" + lv.scenario, true);
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, nlohmann::json> first, last;  // "object.field" -> value at the first and last dump
    bool grappled = false;
    std::vector<vec3> positions;
    std::stringstream ss(r.out);
    std::string line;
    while (std::getline(ss, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        const std::string key = j["object"].get<std::string>() + "." + j["field"].get<std::string>();
        first.try_emplace(key, j["value"]);
        last[key] = j["value"];
        if (j["field"] == "isGrappling") grappled |= j["value"].get<bool>();
        if (j["field"] == "position") positions.push_back(vec3(j["value"][0], j["value"][1], j["value"][2]));
    }
    ASSERT_EQ(last.count("GameManager.levelCompleted"), 1u) << r.out;
    EXPECT_FALSE(first["GameManager.levelCompleted"].get<bool>());
    EXPECT_TRUE(last["GameManager.levelCompleted"].get<bool>());
    EXPECT_EQ(last["GameManager.enemyAIs"], lv.enemies.size());
    EXPECT_EQ(last["GameManager.currentEnemyKilled"], lv.enemies.size());
    for (const char* enemy : lv.enemies) {
        EXPECT_FALSE(first[std::string(enemy) + ".died"].get<bool>()) << enemy;
        EXPECT_TRUE(last[std::string(enemy) + ".died"].get<bool>()) << enemy;
    }
    EXPECT_FALSE(last["Player.died"].get<bool>());
    EXPECT_GT(last["Player.currentHealth"].get<float>(), 0);
    EXPECT_EQ(grappled, lv.grapples);
    ASSERT_FALSE(positions.empty());
    EXPECT_GT(glm::length(positions.back() - vec3(0, 1, 0)), lv.minTravel);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PlayerPlaysLevel,
    ::testing::Values(
        // Walks round the far wall with the stick and shoots both enemies from the yard.
        LevelRun{"level1_complete.scenario.json", {"Gunner", "Meller"}, false, 30},
        LevelRun{"level2_complete.scenario.json", {"Melee0", "Melee1", "Gunner0", "Gunner1"}, true, 10},
        LevelRun{"level3_complete.scenario.json",
                 {"Melee0", "Melee1", "Melee2", "Melee3", "Gunner0", "Gunner1", "Gunner3"},
                 true,
                 10}),
    [](const auto& info) { return std::string(info.param.scenario).substr(0, 6); });

}  // namespace
}  // namespace tbtest
