/*
 * Sends scripted touches to a touch panel, runs frames and checks the values that PlayerInputs
 * then holds for weapon change, movement, look, fire, jump and grapple. Touches are sent first and
 * take effect in the next panel.frame(), so the checks follow a frame. One test reads the flags
 * from a hook that runs before the refresh, and the last one counts heap allocations over a
 * hundred busy frames.
 */
#include <gtest/gtest.h>

#include "input/AllocationCounter.h"
#include "ui/TouchPanel.h"

namespace {

using namespace tbtest;

struct PlayerInputsTest : ::testing::Test {
    TouchPanel panel;
    PlayerInputs& in = *panel.inputs;

    // No frame runs between the down and the up, so both land in the caller's next frame. Nothing
    // can be checked until the caller has run it.
    void tap(int id, const std::string& element) {
        panel.down(id, panel.centre(element));
        panel.up(id, panel.centre(element));
    }
    // Leaves the touch down and the movement not yet processed: the caller runs the frame that
    // classifies it and later lifts the same id.
    void swipe(int id, vec2 by) {
        vec2 p = panel.centre("SwipeArea");
        panel.down(id, p);
        panel.frame();
        panel.move(id, p + by);
    }
};

TEST_F(PlayerInputsTest, RightSwipeAndNextWeaponClickGiveTheSameChangeAndLeftComesOnlyFromASwipe) {
    struct Case {
        const char* what;
        std::function<void(PlayerInputsTest&)> act;
        bool left, right;
    };
    const Case cases[] = {
        {"right swipe",
         [](PlayerInputsTest& t) {
             t.swipe(1, {25, 3});
         },
         false, true},
        {"next-weapon click", [](PlayerInputsTest& t) { t.tap(1, "NextWeaponButton"); }, false, true},
        {"left swipe",
         [](PlayerInputsTest& t) {
             t.swipe(1, {-25, 3});
         },
         true, false},
        {"up swipe",
         [](PlayerInputsTest& t) {
             // Moves 25 along y but only 2 along x, so it counts as vertical and neither weapon
             // flag may rise.
             t.swipe(1, {2, 25});
         },
         false, false},
        {"look-pad drag",
         [](PlayerInputsTest& t) {
             t.panel.down(1, {700, 300});
             t.panel.frame();
             // Goes 50 to the left, twice the left swipe's distance, but on the look pad, so it
             // must not change the weapon.
             t.panel.move(1, {650, 300});
         },
         false, false},
    };
    for (const Case& c : cases) {
        c.act(*this);
        panel.frame();
        EXPECT_EQ(in.changeWeaponleft, c.left) << c.what;
        EXPECT_EQ(in.changeWeaponright, c.right) << c.what;
        // Seen by one refresh only.
        panel.frame();
        EXPECT_FALSE(in.changeWeaponleft || in.changeWeaponright) << c.what;
        // Lifts the touch that the swipe and drag cases left down, so the next case can start a
        // new touch with id 1.
        panel.up(1, {0, 0});
        panel.frame();
    }
}

TEST_F(PlayerInputsTest, MoveAndLookCopyTheControlsAndSimultaneousDragsAdd) {
    vec2 stick = panel.centre("Joystick");
    vec2 fire = panel.centre("FireButton");
    panel.down(0, stick);
    panel.down(1, {700, 300});
    panel.down(2, fire);
    panel.frame();
    EXPECT_EQ(in.moveInput, vec2(0));
    EXPECT_EQ(in.lookInput, vec2(0));

    // The offset (-300, 400) has length 500, so clamping to length 1 keeps the direction and gives
    // (-0.6, 0.8).
    panel.move(0, stick + vec2(-300, 400));  // beyond the radius
    panel.move(1, {700 + 180, 300 - 40});
    panel.move(2, fire + vec2(70, 5));
    panel.frame();
    EXPECT_NEAR(in.MoveInput().x, -0.6f, 1e-6f);
    EXPECT_NEAR(in.MoveInput().y, 0.8f, 1e-6f);
    EXPECT_NEAR(glm::length(in.moveInput), 1.0f, 1e-6f);
    // The look-pad drag (180, -40) and the drag on the fire button (70, 5) add up to (250, -35),
    // while the stick's movement is left out.
    EXPECT_EQ(in.LookInput(), vec2(250, -35));  // a fast drag passes on unlimited
    EXPECT_TRUE(in.Shoot);

    // No touch moves before this frame, so look, which is a per-frame movement, falls to zero
    // although both fingers are still down.
    panel.frame();
    EXPECT_EQ(in.lookInput, vec2(0));
    EXPECT_NEAR(in.moveInput.y, 0.8f, 1e-6f);  // a held stick keeps its offset

    panel.up(0, stick);
    panel.frame();
    EXPECT_EQ(in.moveInput, vec2(0));
}

TEST_F(PlayerInputsTest, HeldFireStaysRaisedWhileJumpAndGrappleClicksLastOneRefresh) {
    panel.down(2, panel.centre("FireButton"));
    tap(3, "JumpButton");
    panel.frame();
    EXPECT_TRUE(in.Shoot);
    EXPECT_TRUE(in.isJumping);
    EXPECT_FALSE(in.Grappled);

    // The second click comes in the frame where the jump flag must already be down, so the two
    // flags are seen to be independent.
    tap(3, "GrappleButton");
    panel.frame();
    EXPECT_TRUE(in.Shoot);
    EXPECT_FALSE(in.isJumping);
    EXPECT_TRUE(in.Grappled);

    for (int i = 0; i < 5; ++i) {
        panel.frame();
        EXPECT_TRUE(in.Shoot);
        EXPECT_FALSE(in.isJumping || in.Grappled);
    }
    panel.up(2, panel.centre("FireButton"));
    panel.frame();
    EXPECT_FALSE(in.Shoot);

    // Held while the panel is hidden (pause) and lifted before it shows again: no firing after.
    panel.down(2, panel.centre("FireButton"));
    panel.frame();
    EXPECT_TRUE(in.Shoot);
    panel.element("")->setActive(false);
    panel.frame();
    panel.up(2, panel.centre("FireButton"));
    panel.frame();
    panel.element("")->setActive(true);
    panel.frames(2);
    EXPECT_FALSE(in.Shoot);
}

TEST(PlayerInputs, ReaderThatRunsBeforeThePlayerSeesEachClickOnceInTheNextFrame) {
    TouchPanel panel(false);
    int jumpsSeen = 0, framesSeen = 0;
    panel.hook([&] {
        ++framesSeen;
        // Stores the number of the latest frame that saw the jump. A flag still raised in frame 3
        // or 4 would overwrite the 2 expected below, so one number checks both when it is seen and
        // that it is seen once.
        if (panel.inputs->isJumping) jumpsSeen = framesSeen;
    });
    panel.root->addComponent<InputRefresher>();
    panel.down(3, panel.centre("JumpButton"));
    panel.up(3, panel.centre("JumpButton"));
    panel.frames(4);
    EXPECT_EQ(jumpsSeen, 2);  // the copy made in frame 1, read at the start of frame 2
}

TEST_F(PlayerInputsTest, RefreshingWithAHeldStickAndLookDragAllocatesNothing) {
    vec2 stick = panel.centre("Joystick");
    vec2 fire = panel.centre("FireButton");
    panel.down(0, stick);
    panel.down(1, {700, 300});
    panel.down(2, fire);
    // Warm-up: the first movement of every touch, growing the event system's scratch lists.
    for (int i = 1; i <= 10; ++i) {
        panel.move(0, stick + vec2(i, -i));
        panel.move(1, vec2(700 + i, 300));
        panel.move(2, fire + vec2(0, i % 3));
        panel.frame();
    }
    int64_t allocations = 0;
    {
        AllocationCount count;
        for (int i = 0; i < 100; ++i) {
            float a = float(i) * 0.1f;
            // The angle runs from 0 to 9.9 radians, so the stick circles more than one and a half
            // times at a constant distance of 80.
            panel.move(0, stick + vec2(std::cos(a), std::sin(a)) * 80.0f);
            // x climbs from 700 to 895 in steps of 5 and then jumps back, which gives a look
            // movement in every frame.
            panel.move(1, vec2(700 + float(i % 40) * 5, 300 + float(i % 7)));
            panel.move(2, fire + vec2(float(i % 5), 0));
            panel.frame();
        }
        // Read inside the scope and checked outside it, so that nothing the test macros allocate
        // can enter the count.
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(in.Shoot);
    EXPECT_GT(glm::length(in.moveInput), 0.5f);  // the frames did drive the controls
}

}  // namespace
