/*
 * Checks that F3 switches the debug overlay and that the wire boxes follow in the same frame. The
 * fixture runs an engine with the switch and one platform, sends keys between frames, and looks
 * both at the overlay's flag and at the line renderer on the platform. The last test runs the
 * built program instead and judges the command-line flag by exit status and printed output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "level/DebugOverlaySwitch.h"
#include "level/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/KeyboardInput.h"
#include "sim/SimTestSupport.h"
#include "world/DebugOverlay.h"

namespace tbtest {
namespace {

using namespace tb;

// An engine with play's overlay switch and one platform marker.
class DebugOverlaySwitching : public ::testing::Test {
  protected:
    Engine engine;
    GameObject* ledge = nullptr;

    void SetUp() override {
        // Asking for the system is all it takes to have it run with the engine's frames; the tests
        // reach it only through key presses.
        engine.system<DebugOverlaySwitch>();
        ledge = engine.createObject("Ledge");
        ledge->addComponent<Platform>()->boundSize = vec3(2, 1, 4);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1 / 60.0f);
    }
    // An object without a line renderer counts as not drawn. Otherwise the renderer must be on and
    // hold exactly one box's points.
    bool drawn() const {
        const LineRenderer* wire = ledge->getComponent<LineRenderer>();
        return wire && wire->enabled() && wire->positionCount() == DebugOverlay::kBoxPoints;
    }
};

TEST_F(DebugOverlaySwitching, OffUntilF3ThenEachPressFlipsItAndTheAidsFollowInTheSameFrame) {
    frames(10);
    EXPECT_FALSE(DebugOverlay::enabled(engine));
    EXPECT_FALSE(drawn());
    auto& keys = engine.system<KeyboardInput>();
    // A quick tap between two frames counts; a held key does not repeat; other keys do nothing.
    struct Case {
        // The cases build on each other, starting from off: F3 turns it on, F2 leaves it on, a
        // held F3 turns it off, and two more taps turn it on and off.
        const char* key;
        bool tap;
        bool on;  // after the frame of the press
    } cases[] = {{"F3", true, true},
                 {"F2", true, true},
                 {"F3", false, false},
                 {"F3", true, true},
                 {"F3", true, false}};
    for (const Case& c : cases) {
        keys.press(c.key);
        // Without the tap the key stays down through the next six frames, in which only the first
        // may flip the overlay.
        if (c.tap) keys.release(c.key);
        frames(1);
        EXPECT_EQ(DebugOverlay::enabled(engine), c.on) << c.key;
        EXPECT_EQ(drawn(), c.on) << c.key;
        frames(5);  // held on
        EXPECT_EQ(DebugOverlay::enabled(engine), c.on) << c.key << " held";
        keys.release(c.key);
        frames(1);
    }
}

TEST_F(DebugOverlaySwitching, EachEngineHasItsOwnOverlay) {
    Engine other;
    // enabled() gives a reference into the engine it is passed, so this sets the other engine's
    // flag alone.
    DebugOverlay::enabled(other) = true;
    frames(2);
    EXPECT_FALSE(DebugOverlay::enabled(engine));
    EXPECT_FALSE(drawn()) << "another engine's overlay drew this one's aids";
}

// The command line's switch for sim: level 2 marks its perch for the overlay.
TEST(DebugOverlayFlag, SimDrawsTheLevelsAidsOnlyWithTheFlag) {
    const std::string scenario = ::testing::TempDir() + "tb_overlay_flag.scenario.json";
    {
        std::FILE* f = std::fopen(scenario.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Asks for the perch's line positions at frame 2 of a three-frame run, a field that can be
        // dumped only if the overlay drew it.
        std::fputs(R"({"scene": 3, "frames": 3, "dump": [
            {"frames": [2], "object": "Perch", "component": "LineRenderer", "field": "positions"}]})",
                   f);
        std::fclose(f);
    }
    const std::string base = std::string(TB_EXE) + " sim '" + scenario + "'";
    tbtest::Run on = runCommand(base + " --debug-overlay 2>&1");
    EXPECT_EQ(on.status, 0) << on.out;
    // Two opening brackets in a row mean that the list holds at least one point.
    EXPECT_NE(on.out.find("\"field\":\"positions\",\"value\":[["), std::string::npos) << on.out;
    tbtest::Run off = runCommand(base + " 2>&1");
    // Without the flag the perch has no line renderer, so the dump fails, and the run ends with
    // status 2 and names the component.
    EXPECT_EQ(off.status, 2) << off.out;
    EXPECT_NE(off.out.find("LineRenderer"), std::string::npos) << off.out;
    std::remove(scenario.c_str());
}

}  // namespace
}  // namespace tbtest
