#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sim/SimTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

std::vector<ordered_json> lines(const std::string& out) {
    std::vector<ordered_json> v;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) v.push_back(ordered_json::parse(line));
    return v;
}

class ScenarioFiles : public ::testing::Test {
  protected:
    fs::path dir =
        fs::temp_directory_path() / ("tb_sim_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

TEST(ScenarioRunner, EveryScenarioInTheTreeGivesByteIdenticalOutputTwice) {
    int found = 0;
    for (auto& e : fs::recursive_directory_iterator(TB_TESTS_DIR)) {
        if (!e.path().string().ends_with(".scenario.json")) continue;
        ++found;
        SCOPED_TRACE(e.path().string());
        auto first = tbtest::sim(e.path().string(), true);
        auto second = tbtest::sim(e.path().string(), true);
        EXPECT_EQ(first.status, 0) << first.out;
        EXPECT_FALSE(first.out.empty());
        EXPECT_EQ(first.out, second.out);
    }
    EXPECT_GT(found, 0);
}

TEST(ScenarioRunner, DemoDumpsFollowTheStepsAndThePause) {
    auto r = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/demo.scenario.json");
    ASSERT_EQ(r.status, 0);
    auto v = lines(r.out);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(
        v[0].dump(),
        R"({"frame":0,"object":"Walker","component":"Transform","field":"position","value":[-6,0.5,-3.9666667]})");
    // Frames 60..90 run at time scale 0: the walker holds still.
    ordered_json at60, at90;
    for (auto& l : v)
        if (l["field"] == "position") {
            if (l["frame"] == 60) at60 = l["value"];
            if (l["frame"] == 90) at90 = l["value"];
        }
    EXPECT_EQ(at60, at90);
    EXPECT_GT(v.back()["value"].get<int>(), 0);  // the runner made trips after its speed was raised
}

TEST(ScenarioRunner, DemoBodiesComeToRestOnTheLevelAndTheAgentWalksRoundTheWallToItsTarget) {
    auto r = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/demo_physics.scenario.json");
    ASSERT_EQ(r.status, 0);
    ordered_json agentEnd, crateEnd, crateStart;
    bool bent = false;  // the wall stands between agent and target: some corner is off the straight line
    for (auto& l : lines(r.out)) {
        if (l["object"] == "Agent" && l["field"] == "position") agentEnd = l["value"];
        if (l["object"] == "Agent" && l["field"] == "steeringTarget" &&
            std::abs(l["value"][0].get<float>()) > 1)
            bent = true;
        if (l["object"] == "Crate0") (l["frame"] == 0 ? crateStart : crateEnd) = l["value"];
    }
    ASSERT_FALSE(agentEnd.is_null());
    float dx = agentEnd[0].get<float>(), dz = agentEnd[2].get<float>() - 7;
    float left = std::sqrt(dx * dx + dz * dz);
    EXPECT_LE(left, 0.55f);  // stopping distance 0.5
    EXPECT_GE(left, 0.3f);
    EXPECT_TRUE(bent);
    // The crate fell from its start and rests on something: the ground or the wall, not through them.
    EXPECT_LT(crateEnd[1].get<float>(), crateStart[1].get<float>() - 1);
    EXPECT_GT(crateEnd[1].get<float>(), 0.35f);
}

TEST(ScenarioRunner, StandInMenusLeadByTapsToTheFirstLevel) {
    auto r = tbtest::sim(std::string(TB_TESTS_DIR) + "/scenarios/menus.scenario.json");
    ASSERT_EQ(r.status, 0);
    auto v = lines(r.out);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[1]["value"], "TETHERBLADE");  // a tap loads between frames, not inside the event
    EXPECT_EQ(v[2]["value"], "LEVELS");
    EXPECT_EQ(v[4]["value"], "Player");
}

TEST_F(ScenarioFiles, StepAndDumpMistakesExitWithStatusTwoNamingTheStep) {
    struct Case {
        const char* what;
        const char* step;
        const char* message;
    } cases[] = {
        {"unknown selector",
         R"({"frame": 1, "set": {"object": "Nobody", "component": "DemoMover", "field": "speed"}, "value": 1})",
         "step 0 (frame 1)"},
        {"unknown component",
         R"({"frame": 0, "set": {"object": "Walker", "component": "Nothing", "field": "speed"}, "value": 1})",
         "unknown component \"Nothing\""},
        {"unknown field",
         R"({"frame": 0, "set": {"object": "Walker", "component": "DemoMover", "field": "sped"}, "value": 1})",
         "unknown field \"sped\""},
        {"unknown method",
         R"({"frame": 0, "call": {"object": "Walker", "component": "DemoMover", "method": "Fly"}})",
         "unknown method \"Fly\""},
        {"wrong value type",
         R"({"frame": 0, "set": {"object": "Walker", "component": "DemoMover", "field": "speed"}, "value": "fast"})",
         "expected a number"},
        {"wrong argument count",
         R"({"frame": 0, "call": {"object": "Walker", "component": "DemoMover", "method": "Patrol"}, "args": [1]})",
         "argument"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path =
            write("s.scenario.json",
                  std::string(R"({"scene": "scenes/demo.json", "frames": 3, "steps": [)") + c.step + "]}");
        auto r = tbtest::sim(path, true);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    auto r = tbtest::sim(write("d.scenario.json", R"({"scene": "scenes/demo.json", "frames": 2,
        "dump": [{"every": 1, "object": "Walker", "component": "DemoMover", "field": "nope"}]})"),
                         true);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("dump 0 (frame 0)"), std::string::npos) << r.out;
}

TEST_F(ScenarioFiles, DataErrorsExitWithStatusThreeNamingFileAndPath) {
    std::string scene = std::string(TB_TESTS_DIR) + "/data/bad_field.scene.json";
    auto r = tbtest::sim(write("s.scenario.json", R"({"scene": ")" + scene + R"(", "frames": 1})"), true);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("bad_field.scene.json: /objects/0/components/0/speeed: unknown field"),
              std::string::npos)
        << r.out;
}

TEST_F(ScenarioFiles, SetStepsWriteFieldsThatLaterDumpsShow) {
    auto r = tbtest::sim(write("s.scenario.json", R"({"scene": "scenes/demo.json", "frames": 2,
        "steps": [{"frame": 0, "set": {"object": "Walker", "component": "DemoMover", "field": "legs"}, "value": 41}],
        "dump": [{"frames": [1], "object": "Walker", "component": "DemoMover", "field": "legs"},
                 {"frames": [1], "object": "Walker", "component": "GameObject", "field": "activeSelf"}]})"));
    ASSERT_EQ(r.status, 0);
    auto v = lines(r.out);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]["value"], 41);
    EXPECT_EQ(v[1]["value"], true);
}

}  // namespace
