// Level 1 as the game loads it, run at a desktop's and at a slow phone browser's frame time, with
// finger and key taps that begin and end between two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "level/LaunchedGame.h"
#include "platform/ui/KeyboardInput.h"
#include "player/PlayerController.h"
#include "weapons/PlayerInventory.h"
#include "weapons/WeaponHand.h"

namespace {

using namespace tb;

// Each test body runs once per frame time in seconds, read through dt().
class QuickTapLevel : public tbtest::LaunchedGame, public ::testing::WithParamInterface<float> {
  protected:
    float dt() const { return GetParam(); }
    void run(float seconds) {
        // Adding a half before truncating rounds to the nearest frame count: 1 / (1/60) comes out
        // just under 60 in float and would otherwise give 59 frames.
        for (int i = 0; i < int(seconds / dt() + 0.5f); ++i) engine->frame(dt());
    }
    PlayerController& player() { return *at("Player")->getComponent<PlayerController>(); }
    WeaponHand* hand() { return at("Player")->getComponent<PlayerInventory>()->currenthand.get(); }
    void fingerTap(const std::string& element) {
        vec2 p = at("Player/Canvas/InputPanel/" + element)->getComponent<RectTransform>()->centre();
        // Down and up both arrive before the next frame, so that one frame has to notice a touch
        // that is already over.
        engine->system<TouchInput>().down(3, p);
        engine->system<TouchInput>().up(3, p);
    }
    void keyTap(const char* key) {
        engine->system<KeyboardInput>().press(key);
        engine->system<KeyboardInput>().release(key);
    }
};

TEST_P(QuickTapLevel, FingerAndKeyTapsBetweenTwoFramesFireAndJump) {
    struct Case {
        const char* what;
        bool finger;     // else the key
        const char* on;  // element or key
        bool jumps;      // else it attacks
    };
    const Case cases[] = {
        {"finger on FIRE", true, "FireButton", false},
        {"key F", false, "F", false},
        {"finger on JUMP", true, "JumpButton", true},
        {"key Space", false, "Space", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh launch per case keeps one case's attack or jump out of the next.
        launch(2);
        run(1);  // on the ground, the first weapon in hand
        ASSERT_NE(hand(), nullptr);
        ASSERT_TRUE(player().isGrounded);
        ASSERT_FALSE(hand()->isAttacking);
        float ground = player().transform().position().y;

        if (c.finger)
            fingerTap(c.on);
        else
            keyTap(c.on);
        // The attack is read after a single frame, while a jump needs time to show, so the highest
        // point is gathered over about half a second.
        engine->frame(dt());
        bool attacked = hand()->isAttacking;
        float highest = ground;
        for (int i = 0; i < int(0.5f / dt()); ++i) {
            engine->frame(dt());
            highest = std::max(highest, player().transform().position().y);
        }
        EXPECT_EQ(attacked, !c.jumps);
        // Both outcomes are checked for each tap: a fire tap must not lift the player over 0.3 m,
        // and a jump tap must not attack.
        EXPECT_EQ(highest > ground + 0.3f, c.jumps) << "rose " << highest - ground << " m";
    }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, QuickTapLevel, ::testing::Values(1 / 60.0f, 0.1f),
                         [](const ::testing::TestParamInfo<float>& i) {
                             // Test names cannot hold a decimal point, so 0.1 becomes "10fps": 1 /
                             // 0.1 + 0.5 = 10.5, cut to 10.
                             return std::to_string(int(1 / i.param + 0.5f)) + "fps";
                         });

}  // namespace
