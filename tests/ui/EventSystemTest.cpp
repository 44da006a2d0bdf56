/*
 * Sends scripted touches through a touch panel and checks which elements get which pointer events,
 * in what order and in which frame. Touches are queued with down, move, up or cancel and take
 * effect when the panel runs its next frame; watched elements then append to one shared log, which
 * shows the order across elements as well as within one. Some tests skip the log and ask the
 * raycast directly, or read the state of the controls. An element has to be watched before the
 * frame that handles the touch, or its first events go unrecorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "ui/TouchPanel.h"

namespace {

using namespace tbtest;

// Logs every pointer event its element receives, as "<name>:<event>".
class PointerLog : public Component, public PointerHandler {
  public:
    std::vector<std::string>* log = nullptr;
    // Needs log to be set, which watch does right after adding the component. The entry carries
    // the object's own name, not its path.
    void note(const char* what) { log->push_back(gameObject().name + ":" + what); }
    void onPointerDown(const PointerEventData&) override { note("down"); }
    void onPointerUp(const PointerEventData&) override { note("up"); }
    void onPointerClick(const PointerEventData&) override { note("click"); }
    void onPointerEnter(const PointerEventData&) override { note("enter"); }
    void onPointerExit(const PointerEventData&) override { note("exit"); }
};

struct EventSystemTest : ::testing::Test {
    TouchPanel panel{false};
    std::vector<std::string> log;

    // Points the new component at the fixture's log, so all watched elements write to one list and
    // their order can be compared.
    void watch(const std::string& name) { panel.element(name)->addComponent<PointerLog>()->log = &log; }
};

TEST_F(EventSystemTest, TapSendsEnterDownUpClickExitToTheElementUnderIt) {
    watch("JumpButton");
    vec2 p = panel.centre("JumpButton");
    panel.down(1, p);
    panel.frame();
    // The finger is still down after this frame, so neither up nor click may be in the log yet.
    EXPECT_EQ(log, (std::vector<std::string>{"JumpButton:enter", "JumpButton:down"}));
    panel.up(1, p);
    panel.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"JumpButton:enter", "JumpButton:down", "JumpButton:up",
                                             "JumpButton:click", "JumpButton:exit"}));
}

// Both taps are queued before the first frame, yet each must show as a press that lasts into a
// frame of its own. Frame 0 handles the first down and already clicks, but holds the up back;
// frame 1 sends that up and exit, then starts the second tap; frame 2 lifts it, and frame 3 has
// nothing left to do.
TEST_F(EventSystemTest, TouchesBetweenTwoFramesEachClickInAFrameAndLiftInTheNext) {
    watch("JumpButton");
    vec2 p = panel.centre("JumpButton");
    for (int i = 0; i < 2; ++i) {
        panel.down(1, p);
        panel.up(1, p);
    }
    const std::vector<std::vector<std::string>> perFrame = {
        {"enter", "down", "click"},
        {"up", "exit", "enter", "down", "click"},
        {"up", "exit"},
        {},
    };
    for (size_t f = 0; f < perFrame.size(); ++f) {
        log.clear();
        panel.frame();
        std::vector<std::string> expected;
        for (const std::string& e : perFrame[f]) expected.push_back("JumpButton:" + e);
        EXPECT_EQ(log, expected) << "frame " << f;
        // Frames 0 and 1 each end with a touch held, so the pointer is down for f = 0 and 1 and up
        // from frame 2 on.
        EXPECT_EQ(panel.events().isPointerDown(1), f < 2) << "frame " << f;
    }
}

TEST_F(EventSystemTest, CancelEndsATouchLikeAnUpButNeverClicks) {
    watch("JumpButton");
    vec2 p = panel.centre("JumpButton");
    for (bool heldBefore : {true, false}) {
        log.clear();
        panel.down(1, p);
        if (heldBefore) panel.frame();
        panel.touches().cancel(1, p);
        // Without a frame before the cancel, down and cancel sit in the same gap and the end may
        // come a frame after the down; two frames cover both passes.
        panel.frames(2);
        EXPECT_EQ(log, (std::vector<std::string>{"JumpButton:enter", "JumpButton:down", "JumpButton:up",
                                                 "JumpButton:exit"}))
            << "held before: " << heldBefore;
        EXPECT_EQ(panel.events().activePointerCount(), 0);
    }
}

TEST_F(EventSystemTest, TouchThatEndsElsewhereGetsUpButNoClick) {
    watch("JumpButton");
    watch("LookPad");
    panel.down(1, panel.centre("JumpButton"));
    panel.frame();
    panel.move(1, vec2(700, 400));  // onto the look-pad
    panel.frame();
    panel.up(1, vec2(700, 400));
    panel.frame();
    // Up goes to the element where the touch began, while enter and exit follow the finger. So
    // JumpButton gets the up although the finger is over LookPad, and no click is sent because the
    // touch did not end on the element it pressed.
    EXPECT_EQ(log, (std::vector<std::string>{"JumpButton:enter", "JumpButton:down", "JumpButton:exit",
                                             "LookPad:enter", "JumpButton:up", "LookPad:exit"}));

    // Back over the pressed element before lifting: the click comes after all.
    log.clear();
    panel.down(2, panel.centre("JumpButton"));
    // A point where neither watched element lies, so only the button's exit is logged.
    panel.move(2, vec2(10, 10));
    panel.frame();
    panel.move(2, panel.centre("JumpButton") + vec2(5, 5));
    panel.up(2, panel.centre("JumpButton") + vec2(5, 5));
    panel.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"JumpButton:enter", "JumpButton:down", "JumpButton:exit",
                                             "JumpButton:enter", "JumpButton:up", "JumpButton:click",
                                             "JumpButton:exit"}));
}

TEST_F(EventSystemTest, TopmostElementUnderThePointReceivesTheTouch) {
    struct Case {
        const char* what;
        vec2 point;
        const char* expected;  // element path under the panel, or "" for none
    };
    vec2 fire = panel.centre("FireButton");
    vec2 swipe = panel.centre("SwipeArea");
    const Case cases[] = {
        {"a later sibling lies over the look-pad", fire, "FireButton"},
        {"the look-pad where nothing covers it", vec2(700, 400), "LookPad"},
        {"the swipe area over the look-pad's left edge", vec2(800, 600), "SwipeArea"},
        {"the swipe area outside the look-pad", swipe - vec2(200, 0), "SwipeArea"},
        {"a child without a touch target passes to its parent", panel.centre("Joystick"), "Joystick"},
        {"empty screen", vec2(500, 300), ""},
    };
    for (const Case& c : cases) {
        // The raycast only looks up the target, so the cases need no touch and no frame between
        // them.
        GameObject* hit = panel.events().raycast(c.point);
        GameObject* want = *c.expected ? panel.element(c.expected) : nullptr;
        EXPECT_EQ(hit, want) << c.what << ": got " << (hit ? hit->path() : "nothing");
    }

    // A canvas with a higher sorting order lies over every element of a lower one.
    GameObject* overlay = panel.engine.createObject("Overlay");
    overlay->addComponent<Canvas>()->sortingOrder = 5;
    GameObject* sheet = panel.engine.createObject("Sheet", overlay);
    sheet->addComponent<RectTransform>()->stretch();
    sheet->addComponent<Image>();
    // The sheet is stretched over its canvas and so covers the fire button's point too. Order 5
    // puts it in front and -1 puts the same sheet behind the panel, so the sorting order decides,
    // not which canvas was created last.
    EXPECT_EQ(panel.events().raycast(fire), sheet);
    overlay->getComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(panel.events().raycast(fire), panel.element("FireButton"));
}

TEST_F(EventSystemTest, CanvasGroupThatReceivesNoTouchesLetsThemThroughToWhatLiesUnder) {
    watch("FireButton");
    watch("LookPad");
    panel.element("FireButton")->getComponent<CanvasGroup>()->blocksRaycasts = false;
    vec2 p = panel.centre("FireButton");
    panel.down(1, p);
    panel.frame();
    panel.up(1, p);
    panel.frame();
    // FireButton is watched as well, so its absence from the log shows that it got nothing, not
    // even an enter.
    EXPECT_EQ(log, (std::vector<std::string>{"LookPad:enter", "LookPad:down", "LookPad:up", "LookPad:click",
                                             "LookPad:exit"}));

    // A group on the panel shuts out everything below it; a disabled group counts for nothing.
    auto* group = panel.element("")->addComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(panel.events().raycast(panel.centre("JumpButton")), nullptr);
    group->setEnabled(false);
    EXPECT_EQ(panel.events().raycast(panel.centre("JumpButton")), panel.element("JumpButton"));
}

TEST_F(EventSystemTest, SimultaneousTouchesEachReachTheirOwnElement) {
    vec2 stick = panel.centre("Joystick");
    panel.down(0, stick);
    panel.down(1, panel.centre("FireButton"));
    panel.frame();
    panel.move(0, stick + vec2(0, 50));
    panel.move(1, panel.centre("FireButton") + vec2(8, 0));
    panel.frame();
    EXPECT_EQ(panel.events().pressedObject(0), panel.element("Joystick"));
    EXPECT_EQ(panel.events().pressedObject(1), panel.element("FireButton"));
    // An offset of 50 on a handle range of 100 gives 0.5, and +y on the panel becomes +z in the
    // walk input.
    EXPECT_EQ(panel.joystick().moveInput(), vec3(0, 0, 0.5f));
    EXPECT_TRUE(panel.button("FireButton").isPressed());
    // The fire drag reports the distance itself, not a share of a range, so 8 stays 8.
    EXPECT_EQ(panel.fireDrag().moveInput(), vec2(8, 0));

    // Lifting the fire finger leaves the stick held where it is.
    panel.up(1, panel.centre("FireButton") + vec2(8, 0));
    panel.frame();
    EXPECT_FALSE(panel.button("FireButton").isPressed());
    // Finger 0 sends nothing in this frame, so the stick has to keep its last value by itself.
    EXPECT_EQ(panel.joystick().moveInput(), vec3(0, 0, 0.5f));
    EXPECT_EQ(panel.events().activePointerCount(), 1);
}

TEST_F(EventSystemTest, WithoutAnActiveEventSystemObjectTouchesAreDroppedAndHeldOnesReleased) {
    watch("JumpButton");
    panel.down(1, panel.centre("JumpButton"));
    panel.frame();
    // The finger is still down here. The next frame has to end its touch as a cancel would, with
    // up and exit but no click.
    panel.engine.findByPath("Player/TouchCanvas/EventSystem")->setActive(false);
    panel.frame();
    EXPECT_EQ(log, (std::vector<std::string>{"JumpButton:enter", "JumpButton:down", "JumpButton:up",
                                             "JumpButton:exit"}));
    panel.down(2, panel.centre("JumpButton"));
    panel.frame();
    // Still the four old entries, and below an empty queue: the new touch is thrown away, not kept
    // until the object is active again.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_TRUE(panel.touches().pending().empty());
}

}  // namespace
