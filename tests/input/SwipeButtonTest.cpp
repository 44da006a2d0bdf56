#include <gtest/gtest.h>

#include <string>

#include "ui/TouchPanel.h"

namespace {

using namespace tbtest;

// Direction flags of the swipe area as they stand in one frame step: "L", "R", "U", "D" or "".
std::string flags(const SwipeButton& s) {
    std::string out;
    if (s.swipedLeft) out += "L";
    if (s.swipedRight) out += "R";
    if (s.swipedUp) out += "U";
    if (s.swipedDown) out += "D";
    return out;
}

struct SwipeTest : ::testing::Test {
    TouchPanel panel;
    std::vector<std::string> perFrame;  // flags seen by each frame step after the input refresh
    vec2 start = panel.centre("SwipeArea");

    void SetUp() override {
        panel.hook([this] { perFrame.push_back(flags(panel.swipe())); });
    }
    // One touch: down, then one frame per movement, then up. Returns the flags of every frame.
    std::vector<std::string> stroke(std::initializer_list<vec2> moves) {
        perFrame.clear();
        vec2 p = start;
        panel.down(7, p);
        panel.frame();
        for (vec2 m : moves) {
            p += m;
            if (m != vec2(0)) panel.move(7, p);
            panel.frame();
        }
        panel.up(7, p);
        panel.frame();
        return perFrame;
    }
};

TEST_F(SwipeTest, FirstMovementOfATouchIsClassifiedWithTiesGoingVertical) {
    struct Case {
        vec2 move;
        const char* expected;
    };
    const Case cases[] = {
        {{3, 3}, "U"},   {{3, -3}, "D"}, {{-4, 1}, "L"}, {{0, -0.5f}, "D"},
        {{12, -5}, "R"}, {{-2, 2}, "U"}, {{0, 40}, "U"},
    };
    for (const Case& c : cases) {
        auto seen = stroke({c.move});
        EXPECT_EQ(seen, (std::vector<std::string>{"", c.expected, ""})) << c.move.x << "," << c.move.y;
        EXPECT_EQ(flags(panel.swipe()), "") << "lowered at the end of its frame";
    }
}

TEST_F(SwipeTest, EachTouchGivesAtMostOneSwipeAndAStillTouchNone) {
    EXPECT_EQ(stroke({{0, 0}, {0, 0}}), (std::vector<std::string>{"", "", "", ""}));
    // A pause before the first movement: the first frame that moves decides.
    EXPECT_EQ(stroke({{0, 0}, {-9, 2}, {30, 0}, {0, -40}}),
              (std::vector<std::string>{"", "", "L", "", "", ""}));
    EXPECT_TRUE(panel.swipe().swipeDetected == false);
    // The next touch classifies afresh.
    EXPECT_EQ(stroke({{20, 1}}), (std::vector<std::string>{"", "R", ""}));

    // A touch that swiped and was lifted while the panel was hidden (pause) does not use up the next one.
    panel.down(7, start);
    panel.frame();
    panel.move(7, start + vec2(-20, 0));
    panel.frame();
    ASSERT_TRUE(panel.swipe().swipeDetected);
    panel.element("")->setActive(false);
    panel.frame();
    panel.up(7, start);
    panel.frame();
    panel.element("")->setActive(true);
    EXPECT_EQ(stroke({{0, -15}}), (std::vector<std::string>{"", "D", ""}));
}

}  // namespace
