#include <gtest/gtest.h>

#include <sstream>

#include "platform/sim/ScenarioRunner.h"

namespace {

using namespace tb;

// Scripted touches of the headless runner go through the same event system as live ones.
TEST(SimTouches, ScriptedTouchesDriveTheButtonsAndControlsOfASceneLoadedFromData) {
    json scenario = json::parse(R"({
      "scene": 0, "frames": 6,
      "steps": [
        {"frame": 1, "touch": "down", "id": 1, "at": "ref:Player/PlayerInputs.jumpButton"},
        {"frame": 1, "touch": "up", "id": 1},
        {"frame": 1, "touch": "down", "id": 2, "at": "Player/TouchCanvas/InputPanel/Joystick"},
        {"frame": 2, "touch": "move", "id": 2, "by": [0, 50]},
        {"frame": 4, "call": {"object": "Player", "component": "PlayerInputs", "method": "UpdateInputs"}, "args": []}
      ],
      "dump": [
        {"frames": [0, 1, 2], "object": "Player/TouchCanvas/InputPanel/JumpButton", "component": "UIButton", "field": "Clicked"},
        {"frames": [4], "object": "Player", "component": "PlayerInputs", "field": "moveInput"}
      ]})");
    ScenarioOptions options;
    options.dataRoot = std::string(TB_TESTS_DIR) + "/ui/data";
    options.persistentDir = ::testing::TempDir();
    std::ostringstream out, err;
    ASSERT_EQ(runScenario(scenario, "touches", options, out, err), kScenarioOk) << err.str();
    std::vector<json> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_EQ(lines[0]["value"], false);
    EXPECT_EQ(lines[1]["value"], true);  // the tap's frame
    EXPECT_EQ(lines[2]["value"], false);
    EXPECT_EQ(lines[3]["value"], json::parse("[0, 0.5]"));
}

}  // namespace
