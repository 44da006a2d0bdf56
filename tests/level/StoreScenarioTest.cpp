#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "sim/SimTestSupport.h"

namespace {

using nlohmann::json;

// The scenario's dumps by "field@frame".
std::map<std::string, json> dumps(const std::string& out) {
    std::map<std::string, json> by;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) {
        json l = json::parse(line);
        by[l["field"].get<std::string>() + "@" + std::to_string(l["frame"].get<int>())] = l["value"];
    }
    return by;
}

// From scene 0 into the store, a step right, a drag on the look-pad, two knife purchases and a
// step onto the locked pistol, all by scripted touches on the shipped scenes.
TEST(StoreScenario, BrowsingTurningAndBuyingByTouch) {
    auto r = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/store_browse_buy.scenario.json");
    ASSERT_EQ(r.status, 0);
    auto d = dumps(r.out);
    EXPECT_EQ(d["currentItem@200"], 1);
    // 20 frames of (14, -4) pixels at rotateSpeed 1.2 and sensitivity 10, 1/60 s each.
    ASSERT_TRUE(d["ChangeRotation@289"].is_array());
    EXPECT_NEAR(d["ChangeRotation@289"][0].get<float>(), 1.2f * -4 * 10 / 60 * 20, 1e-3f);
    EXPECT_NEAR(d["ChangeRotation@289"][1].get<float>(), -1.2f * 14 * 10 / 60 * 20, 1e-3f);
    EXPECT_EQ(d["currentCoinamount@289"], 2000);
    EXPECT_EQ(d["text@289"], "3/10");
    EXPECT_EQ(d["currentCoinamount@320"], 2000 - 2 * 150);
    EXPECT_EQ(d["text@320"], "5/10");
    EXPECT_EQ(d["currentItem@420"], 2);
    EXPECT_EQ(d["activeSelf@420"], true);  // level 2 is not reached on a first start
}

}  // namespace
