#include <gtest/gtest.h>

#include "ui/TouchPanel.h"

namespace {

using namespace tbtest;

TEST(VirtualJoystick, OffsetIsClampedToTheUnitDiscAndDeliveredAsXZeroY) {
    struct Case {
        vec2 offset;  // pixels from the stick's centre; the drag radius is 100
        vec3 expected;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0, 0}},           {{50, 0}, {0.5f, 0, 0}},       {{0, -100}, {0, 0, -1}},
        {{-30, 40}, {-0.3f, 0, 0.4f}}, {{300, 400}, {0.6f, 0, 0.8f}}, {{0, 1000}, {0, 0, 1}},
    };
    TouchPanel panel;
    vec2 centre = panel.centre("Joystick");
    panel.down(0, centre);
    panel.frame();
    for (const Case& c : cases) {
        panel.move(0, centre + c.offset);
        panel.frame();
        vec3 got = panel.joystick().moveInput();
        EXPECT_NEAR(got.x, c.expected.x, 1e-6f) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(got.y, 0.0f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-6f) << c.offset.x << "," << c.offset.y;
        EXPECT_LE(glm::length(got), 1.0f + 1e-6f);
    }
    // The knob follows the stick, within the radius, in the joystick's own pixels.
    EXPECT_EQ(panel.element("Joystick/Knob")->getComponent<RectTransform>()->anchoredPosition, vec2(0, 100));

    // The stick keeps following its touch off its rectangle, and springs back when it ends.
    panel.move(0, centre + vec2(-500, 0));
    panel.frame();
    EXPECT_EQ(panel.joystick().moveInput(), vec3(-1, 0, 0));
    panel.up(0, centre + vec2(-500, 0));
    panel.frame();
    EXPECT_EQ(panel.joystick().moveInput(), vec3(0));
    EXPECT_EQ(panel.element("Joystick/Knob")->getComponent<RectTransform>()->anchoredPosition, vec2(0));
}

TEST(LookPad, DeltaIsThePixelsMovedSinceThePreviousFrameAndZeroWithoutMovement) {
    TouchPanel panel;
    vec2 p{700, 300};
    panel.down(3, p);
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(0));  // a new touch has not moved yet

    // Several moves within one frame add up to where the touch is now.
    panel.move(3, p + vec2(4, 1));
    panel.move(3, p + vec2(10, -2));
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(10, -2));
    panel.move(3, p + vec2(-240, 98));
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(-250, 100));  // not limited

    panel.frame();  // resting
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(0));
    panel.move(3, p + vec2(-240, 103));
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(0, 5));

    // The touch may wander off the pad and keeps steering it; it ends with zero.
    panel.move(3, vec2(100, 600));
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(100, 600) - (p + vec2(-240, 103)));
    panel.up(3, vec2(100, 600));
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(0));
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(0));
}

TEST(LookPad, SecondTouchOnTheSamePadDoesNotSteerIt) {
    TouchPanel panel;
    panel.down(1, vec2(700, 300));
    panel.down(2, vec2(900, 500));
    panel.frame();
    panel.move(2, vec2(950, 500));
    panel.move(1, vec2(702, 300));
    panel.frame();
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(2, 0));
}

TEST(DragButton, ReportsTheDragOfItsTouchLikeTheLookPad) {
    TouchPanel panel;
    vec2 fire = panel.centre("FireButton");
    panel.down(1, fire);
    panel.frame();
    EXPECT_EQ(panel.fireDrag().moveInput(), vec2(0));
    panel.move(1, fire + vec2(-6, 3));
    panel.frame();
    EXPECT_EQ(panel.fireDrag().moveInput(), vec2(-6, 3));
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(0));  // the pad under the button sees none of it
    panel.frame();
    EXPECT_EQ(panel.fireDrag().moveInput(), vec2(0));
}

TEST(TouchControls, HidingThePanelLetsGoOfHeldControls) {
    TouchPanel panel;
    panel.down(0, panel.centre("Joystick") + vec2(60, 0));
    panel.down(1, vec2(700, 300));
    panel.frame();
    panel.move(1, vec2(720, 300));
    panel.element("")->setActive(false);
    panel.frame();
    EXPECT_EQ(panel.joystick().moveInput(), vec3(0));
    EXPECT_EQ(panel.lookPad().lookInput(), vec2(0));

    // Shown again, a fresh touch drives them as before.
    panel.up(0, panel.centre("Joystick"));
    panel.up(1, vec2(720, 300));
    panel.element("")->setActive(true);
    panel.frame();
    panel.down(0, panel.centre("Joystick") + vec2(0, -20));
    panel.frame();
    EXPECT_EQ(panel.joystick().moveInput(), vec3(0, 0, -0.2f));
}

}  // namespace
