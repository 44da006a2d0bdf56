// Touches as a phone's browser delivers them at a low frame rate: a whole touch between two
// frames, a finger whose up never came, and touches the system cancels.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "ui/TouchPanel.h"

namespace {

using namespace tbtest;

// The input state the player's frame step reads, in one frame.
struct Inputs {
    bool shoot = false, jump = false, grapple = false, next = false;
    vec2 move{0}, look{0};
    bool operator==(const Inputs&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Inputs& i) {
    return os << "{shoot " << i.shoot << ", jump " << i.jump << ", grapple " << i.grapple << ", next "
              << i.next << ", move " << i.move.x << "," << i.move.y << ", look " << i.look.x << ","
              << i.look.y << "}";
}

// The touch panel, and what its player input state reads in each frame.
struct WatchedPanel {
    TouchPanel panel;
    std::vector<Inputs> seen;  // one entry per frame
    int clicks = 0;            // on any of the four buttons

    WatchedPanel() {
        panel.hook([this] {
            const PlayerInputs& in = *panel.inputs;
            seen.push_back(
                {in.Shoot, in.isJumping, in.Grappled, in.changeWeaponright, in.moveInput, in.lookInput});
        });
        for (const char* b : {"FireButton", "JumpButton", "GrappleButton", "NextWeaponButton"})
            panel.button(b).OnClick.add([this] { ++clicks; });
    }
    // Fingers 1, 2 and 3 held on the stick (at `offset` from its centre), the look-pad and fire for
    // two frames, all three dragged by `drag` in the second.
    void holdStickPadAndFire(vec2 offset, vec2 drag) {
        vec2 at[] = {panel.centre("Joystick") + offset, kPad, panel.centre("FireButton")};
        for (int id : {1, 2, 3}) panel.down(id, at[id - 1]);
        panel.frame();
        for (int id : {2, 3}) panel.move(id, at[id - 1] + drag);
        panel.frame();
    }
    static constexpr vec2 kPad{700, 300};  // on the look-pad
    // A point on no element of the panel.
    vec2 nowhere() {
        vec2 p{100, 700};
        EXPECT_EQ(panel.events().raycast(p), nullptr);
        return p;
    }
};

struct QuickTouchesTest : ::testing::Test, WatchedPanel {};

TEST_F(QuickTouchesTest, TouchThatBeginsAndEndsBetweenTwoFramesActsInOneFrame) {
    // Down, a move and the up, at offsets in pixels from the element's centre.
    struct Case {
        const char* what;
        const char* on;
        vec2 down, via, up;
        Inputs first;  // what the frame after the touch reads; the next frame reads nothing
        int clicks;
    };
    const Case cases[] = {
        {"tap on fire", "FireButton", {}, {}, {}, {.shoot = true}, 1},
        {"tap on jump", "JumpButton", {}, {}, {}, {.jump = true}, 1},
        {"tap on hook", "GrappleButton", {}, {}, {}, {.grapple = true}, 1},
        {"tap on next", "NextWeaponButton", {}, {}, {}, {.next = true}, 1},
        {"tap on the stick off its centre",
         "Joystick",
         {50, -30},
         {50, -30},
         {50, -30},
         {.move = {0.5f, -0.3f}},
         0},
        {"tap on the stick that slides before lifting", "Joystick", {}, {}, {0, 80}, {.move = {0, 0.8f}}, 0},
        {"flick on the look-pad", "LookPad", {}, {12, 4}, {30, -10}, {.look = {30, -10}}, 0},
        {"flick to the right on the swipe area", "SwipeArea", {}, {40, 5}, {40, 5}, {.next = true}, 0},
    };
    for (const Case& c : cases) {
        WatchedPanel t;
        vec2 centre = t.panel.centre(c.on);
        t.panel.down(1, centre + c.down);
        t.panel.move(1, centre + c.via);
        t.panel.up(1, centre + c.up);
        t.panel.frames(3);
        ASSERT_EQ(t.seen.size(), 3u);
        EXPECT_EQ(t.seen[0], c.first) << c.what;
        EXPECT_EQ(t.seen[1], Inputs{}) << c.what;
        EXPECT_EQ(t.seen[2], Inputs{}) << c.what;
        EXPECT_EQ(t.clicks, c.clicks) << c.what;
        EXPECT_EQ(t.panel.events().activePointerCount(), 0) << c.what;
    }
}

// Two whole taps on fire between the same two frames: each is a press of a frame of its own.
TEST_F(QuickTouchesTest, EveryTapOfASeriesBetweenTwoFramesCountsInAFrameOfItsOwn) {
    vec2 fire = panel.centre("FireButton");
    for (int i = 0; i < 2; ++i) {
        panel.down(1, fire);
        panel.up(1, fire);
    }
    panel.frames(4);
    EXPECT_EQ(seen, (std::vector<Inputs>{{.shoot = true}, {.shoot = true}, {}, {}}));
    EXPECT_EQ(clicks, 2);
}

// A touch that spans frames is unchanged: held from the frame of its down, not in the frame of its up.
TEST_F(QuickTouchesTest, TouchThatSpansFramesIsHeldFromItsDownUntilTheFrameOfItsUp) {
    vec2 fire = panel.centre("FireButton");
    panel.down(1, fire);
    panel.frames(2);
    panel.up(1, fire);
    panel.frames(2);
    EXPECT_EQ(seen, (std::vector<Inputs>{{.shoot = true}, {.shoot = true}, {}, {}}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(QuickTouchesTest, FingerDownAgainWithoutItsUpEndsWhatItHeldWithoutAClick) {
    vec2 stick = panel.centre("Joystick"), fire = panel.centre("FireButton");
    holdStickPadAndFire({0, 60}, {4, 0});
    ASSERT_EQ(seen.back(), (Inputs{.shoot = true, .move = {0, 0.6f}, .look = {8, 0}}));

    // Each up is lost: the fingers come down again, on nothing.
    for (int id : {1, 2, 3}) panel.down(id, nowhere());
    panel.frames(2);
    EXPECT_EQ(seen[2], Inputs{});
    EXPECT_EQ(seen[3], Inputs{});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(panel.button("FireButton").isPressed());
    EXPECT_FALSE(panel.joystick().held());
    EXPECT_FALSE(panel.lookPad().held());
    EXPECT_FALSE(panel.fireDrag().held());
    EXPECT_EQ(panel.element("Joystick/Knob")->getComponent<RectTransform>()->anchoredPosition, vec2(0));

    // Lost again, now onto the controls: each new press takes its control afresh.
    panel.down(1, stick + vec2(-40, 0));
    panel.down(3, fire);
    panel.frame();
    panel.down(1, stick + vec2(0, -20));
    panel.down(3, fire);
    panel.frame();
    EXPECT_EQ(seen[4], (Inputs{.shoot = true, .move = {-0.4f, 0}}));
    EXPECT_EQ(seen[5], (Inputs{.shoot = true, .move = {0, -0.2f}}));
    EXPECT_EQ(clicks, 0);
    panel.up(3, fire);
    panel.frame();
    EXPECT_EQ(clicks, 1);  // the last press ends properly
}

TEST_F(QuickTouchesTest, CancelledTouchesLetGoOfEverythingWithoutAClick) {
    vec2 stick = panel.centre("Joystick"), fire = panel.centre("FireButton"), pad = kPad;
    holdStickPadAndFire({50, 0}, {0, 9});
    ASSERT_EQ(seen.back(), (Inputs{.shoot = true, .move = {0.5f, 0}, .look = {0, 18}}));

    // A system gesture takes all three fingers; one had moved on before.
    panel.touches().cancel(1, stick + vec2(50, 0));
    panel.touches().move(2, pad + vec2(0, 20));
    panel.touches().cancel(2, pad + vec2(0, 20));
    panel.touches().cancel(3, fire);
    panel.frames(3);
    for (size_t i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i], Inputs{}) << "frame " << i;
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(panel.button("FireButton").isPressed());
    EXPECT_FALSE(panel.joystick().held());
    EXPECT_FALSE(panel.lookPad().held());
    EXPECT_EQ(panel.events().activePointerCount(), 0);

    // A touch cancelled before the frame it began in never acts; a late up or a cancel of a touch
    // that is not down changes nothing.
    seen.clear();
    panel.down(4, fire);
    panel.touches().cancel(4, fire);
    panel.touches().cancel(5, fire);
    panel.frame();
    panel.up(4, fire);
    panel.frame();
    EXPECT_EQ(seen, (std::vector<Inputs>{{}, {}}));
    EXPECT_EQ(clicks, 0);

    // The controls answer fresh touches as before.
    panel.down(1, stick + vec2(0, 30));
    panel.frame();
    EXPECT_EQ(seen.back(), (Inputs{.move = {0, 0.3f}}));
}

}  // namespace
