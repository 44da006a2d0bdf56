/*
 * Plays touch scenarios through the headless runner and checks the JSON it prints, one object per
 * line. The first test writes its scenario by hand; the second builds one with ScenarioRecorder
 * from two touch events, adds its own dump entries and replays it. Both run on the data under
 * tests/ui/data and stop at once if the run does not return kScenarioOk, showing the runner's
 * error text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/sim/ScenarioRunner.h"
#include "platform/sim/ScenarioTouches.h"
#include "ui/TouchPanel.h"

namespace {

using namespace tb;

// Scripted touches of the headless runner go through the same event system as live ones.
TEST(SimTouches, ScriptedTouchesDriveTheButtonsAndControlsOfASceneLoadedFromData) {
    // The up of touch 1 names no position, and touch 2 moves by an offset rather than to a point.
    // UpdateInputs is called in the two frames whose moveInput is dumped, on either side of the
    // cancel in frame 5, so the second refresh reads the stick after its release.
    json scenario = json::parse(R"({
      "scene": 0, "frames": 7,
      "steps": [
        {"frame": 1, "touch": "down", "id": 1, "at": "ref:Player/PlayerInputs.jumpButton"},
        {"frame": 1, "touch": "up", "id": 1},
        {"frame": 1, "touch": "down", "id": 2, "at": "Player/TouchCanvas/InputPanel/Joystick"},
        {"frame": 2, "touch": "move", "id": 2, "by": [0, 50]},
        {"frame": 4, "call": {"object": "Player", "component": "PlayerInputs", "method": "UpdateInputs"}, "args": []},
        {"frame": 5, "touch": "cancel", "id": 2},
        {"frame": 6, "call": {"object": "Player", "component": "PlayerInputs", "method": "UpdateInputs"}, "args": []}
      ],
      "dump": [
        {"frames": [0, 1, 2], "object": "Player/TouchCanvas/InputPanel/JumpButton", "component": "UIButton", "field": "Clicked"},
        {"frames": [4, 6], "object": "Player", "component": "PlayerInputs", "field": "moveInput"}
      ]})");
    ScenarioOptions options;
    options.dataRoot = std::string(TB_TESTS_DIR) + "/ui/data";
    options.persistentDir = ::testing::TempDir();
    std::ostringstream out, err;
    ASSERT_EQ(runScenario(scenario, "touches", options, out, err), kScenarioOk) << err.str();
    std::vector<json> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    // Three frames of Clicked and two of moveInput make five lines. The assert must come first, as
    // indexing past a shorter vector is undefined.
    ASSERT_EQ(lines.size(), 5u) << out.str();
    EXPECT_EQ(lines[0]["value"], false);
    EXPECT_EQ(lines[1]["value"], true);  // the tap's frame
    EXPECT_EQ(lines[2]["value"], false);
    // 50 pixels over a drag radius of 100, still held two frames after the move.
    EXPECT_EQ(lines[3]["value"], json::parse("[0, 0.5]"));
    EXPECT_EQ(lines[4]["value"], json::parse("[0, 0]"));  // the cancelled stick let go
}

// A recorded cancel replays as a cancel: written as an up, it would click what it was cancelled on.
TEST(SimTouches, RecordedCancelReplaysAsACancel) {
    // The temporary panel serves only to find the point and is gone after this statement. The
    // point must also hit the jump button in the replayed scene.
    vec2 jump = tbtest::TouchPanel().centre("JumpButton");
    ScenarioRecorder recorder;
    recorder.record(1, TouchEvent{1, TouchPhase::Down, jump});
    recorder.record(3, TouchEvent{1, TouchPhase::Cancel, jump});
    json scenario = recorder.toScenario(0, 6, 1 / 60.0f);
    // Frame 2 shows the button held, frame 3 is when the cancel arrives, and frame 4 would catch a
    // late click.
    for (const char* field : {"ispressed", "Clicked"})
        scenario["dump"].push_back({{"frames", {2, 3, 4}},
                                    {"object", "Player/TouchCanvas/InputPanel/JumpButton"},
                                    {"component", "UIButton"},
                                    {"field", field}});
    ScenarioOptions options;
    options.dataRoot = std::string(TB_TESTS_DIR) + "/ui/data";
    options.persistentDir = ::testing::TempDir();
    std::ostringstream out, err;
    ASSERT_EQ(runScenario(scenario, "recorded", options, out, err), kScenarioOk) << err.str();
    std::vector<std::string> seen;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        json l = json::parse(line);
        seen.push_back(std::to_string(l["frame"].get<int>()) + " " + l["field"].get<std::string>() + " " +
                       l["value"].dump());
    }
    // The true in frame 2 matters: without it, a down that missed the button would also give false
    // everywhere else.
    EXPECT_EQ(seen, (std::vector<std::string>{"2 ispressed true", "2 Clicked false", "3 ispressed false",
                                              "3 Clicked false", "4 ispressed false", "4 Clicked false"}));
}

}  // namespace
