/*
 * Feeds mouse and finger input to a touch translator and checks the touch events it passes to its
 * sink. SetUp installs a sink that appends to got and sets the sizes, so each test compares a
 * recorded list in order. The mouse is touch 0 and fingers count from 1; a touch starts with a
 * press, may move, and ends by a release, a cancel or releaseAll, after which its id is free
 * again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/Window.h"

namespace {

using namespace tb;

struct Touches : ::testing::Test {
    TouchTranslator t;
    std::vector<TouchEvent> got;
    void SetUp() override {
        t.setSink([this](const TouchEvent& e) { got.push_back(e); });
        // The drawable size comes first, then the window size the mouse is measured in; here they
        // are equal, so mouse positions are not scaled.
        t.setSize(200, 100, 200, 100);
    }
};

TEST_F(Touches, TheMouseIsTouchZeroWithYFlippedAndOnlyMovesWhileHeld) {
    t.mouseMotion(10, 10);  // hovering: not a touch
    t.mouseButton(true, 0, 0);
    t.mouseMotion(199, 99);
    t.mouseButton(true, 5, 5);  // a second press while held adds nothing
    t.mouseButton(false, 199, 99);
    t.mouseButton(false, 50, 50);  // a release without a press adds nothing
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 0);
    EXPECT_EQ(got[0].phase, TouchPhase::Down);
    // Mouse positions are taken at the pixel's centre: x is 0 + 0.5 and y is 100 - 0.5.
    EXPECT_EQ(got[0].position, vec2(0.5f, 99.5f)) << "top-left pixel is near the top of the screen";
    EXPECT_EQ(got[1].phase, TouchPhase::Move);
    EXPECT_EQ(got[1].position, vec2(199.5f, 0.5f));
    EXPECT_EQ(got[2].phase, TouchPhase::Up);
}

TEST_F(Touches, MouseCoordinatesAreScaledToTheDrawableSize) {
    t.setSize(400, 200, 200, 100);
    t.mouseButton(true, 100, 25);
    ASSERT_EQ(got.size(), 1u);
    // The half pixel is added before scaling: 100.5 * 2 = 201, and (100 - 25.5) * 2 = 149.
    EXPECT_EQ(got[0].position, vec2(201, 149));
}

TEST_F(Touches, FingersGetSmallStableIdsThatAreReusedOnceFree) {
    // The system's finger ids may be large or negative, so they cannot serve as the small ids
    // handed on.
    const int64_t a = 7001, b = -42, c = 99999999999;
    t.fingerDown(a, 0.25f, 0.25f);
    t.fingerDown(b, 0.5f, 0.5f);
    t.fingerMotion(a, 0.5f, 0);
    t.fingerUp(a, 0.5f, 0);
    t.fingerDown(c, 1, 1);
    t.fingerMotion(12345, 0.1f, 0.1f);  // unknown finger: ignored
    t.fingerUp(b, 0.5f, 0.5f);
    struct Expect {
        int id;
        TouchPhase phase;
        vec2 position;
    };
    // Finger positions are fractions of the drawable with y downward and no half pixel: 0.25, 0.25
    // becomes 0.25 * 200 = 50 and (1 - 0.25) * 100 = 75. The third finger gets id 1 because the
    // first has lifted, while the second keeps 2.
    const Expect want[] = {{1, TouchPhase::Down, {50, 75}},   {2, TouchPhase::Down, {100, 50}},
                           {1, TouchPhase::Move, {100, 100}}, {1, TouchPhase::Up, {100, 100}},
                           {1, TouchPhase::Down, {200, 0}},   {2, TouchPhase::Up, {100, 50}}};
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].phase, want[i].phase);
        EXPECT_EQ(got[i].position, want[i].position);
    }
    EXPECT_EQ(t.heldTouches(), 1);
}

TEST_F(Touches, ACancelledFingerEndsWithACancelAndFreesItsId) {
    t.fingerDown(7001, 0.25f, 0.25f);
    t.fingerCancel(7001, 0.5f, 0.5f);
    t.fingerCancel(7001, 0.5f, 0.5f);  // already gone: nothing
    t.fingerDown(-42, 1, 1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].id, 1);
    EXPECT_EQ(got[1].phase, TouchPhase::Cancel);
    EXPECT_EQ(got[1].position, vec2(100, 50));
    EXPECT_EQ(got[2].id, 1);
    EXPECT_EQ(t.heldTouches(), 1);
}

// Cancelled, not lifted: a touch ended by the focus loss clicks nothing.
TEST_F(Touches, LosingFocusCancelsEveryHeldTouchWhereItWas) {
    t.mouseButton(true, 10, 10);
    // Two more fingers than the limit are pressed; the held mouse does not take up one of the
    // finger places.
    for (int f = 0; f < TouchTranslator::kMaxFingers + 2; ++f) t.fingerDown(f, 0.5f, 0.5f);
    EXPECT_EQ(t.heldTouches(), 1 + TouchTranslator::kMaxFingers) << "fingers past the limit are ignored";
    // Drops the presses, so that only what releaseAll sends is counted.
    got.clear();
    t.releaseAll();
    ASSERT_EQ(got.size(), size_t(1 + TouchTranslator::kMaxFingers));
    for (auto& e : got) EXPECT_EQ(e.phase, TouchPhase::Cancel);
    EXPECT_EQ(got[0].position, vec2(10.5f, 89.5f));
    EXPECT_EQ(t.heldTouches(), 0);
}

}  // namespace
