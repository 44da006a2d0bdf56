/*
 * Drives on-screen buttons with simulated touches and checks their one-frame flags, events,
 * colour, opacity and scale. Touches are handed to the panel between frames and take effect when
 * panel.frame() runs. A hook copies the jump button's flags during the frame, because they are
 * lowered again by the time the frame returns, while listeners count the events. A test therefore
 * reads the copy for what game code would see and the button itself for what remains afterwards.
 */
#include <gtest/gtest.h>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "ui/TouchPanel.h"

namespace {

using namespace tbtest;

// The button's one-frame flags as per-frame code sees them.
struct Seen {
    // The order matters: seen() and the expected values fill these by position, as held, pressed
    // this frame, released, clicked.
    bool pressed = false, onpressed = false, released = false, clicked = false;
    // Compares all four flags at once, so comparing with Seen{} demands that each is down.
    bool operator==(const Seen&) const = default;
};
Seen seen(const UIButton& b) { return {b.isPressed(), b.OnPressed(), b.OnRelease(), b.OnClicked()}; }

// The panel is declared before the reference to its button because members are initialised in that
// order.
struct UIButtonTest : ::testing::Test {
    TouchPanel panel;
    UIButton& jump = panel.button("JumpButton");
    // Overwritten in each frame, so it has to be checked before the next panel.frame().
    Seen inFrame;
    int clicks = 0, presses = 0, releases = 0;

    void SetUp() override {
        panel.hook([this] { inFrame = seen(jump); });
        jump.OnClick.add([this] { ++clicks; });
        jump.OnPress.add([this] { ++presses; });
        jump.OnReleased.add([this] { ++releases; });
    }
    Color imageColor(const UIButton& b) { return b.gameObject().getComponent<Image>()->color; }
    float groupAlpha(const UIButton& b) { return b.gameObject().getComponent<CanvasGroup>()->alpha; }
};

// The whole tap between two frames: held and clicked in the first frame, released in the next.
TEST_F(UIButtonTest, TapIsPressedAndClickedInOneFrameReleasedInTheNextAndAllFallAtItsEnd) {
    panel.down(1, panel.centre("JumpButton"));
    panel.up(1, panel.centre("JumpButton"));
    panel.frame();
    EXPECT_EQ(inFrame, (Seen{true, true, false, true}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(presses, 1);
    // The release is held back by one frame, so code polling the flags never sees pressed and
    // released together for a quick tap.
    EXPECT_EQ(releases, 0);
    panel.frame();
    EXPECT_EQ(inFrame, (Seen{false, false, true, false}));
    // Read after the frame has ended, the release flag that the hook just saw is already down.
    EXPECT_EQ(seen(jump), Seen{});
    EXPECT_EQ(releases, 1);
    panel.frame();
    EXPECT_EQ(inFrame, Seen{});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIButtonTest, HoldingKeepsPressedRaisedButPressedThisFrameOnlyOnTheFirst) {
    panel.down(1, panel.centre("JumpButton"));
    panel.frame();
    EXPECT_EQ(inFrame, (Seen{true, true, false, false}));
    EXPECT_EQ(imageColor(jump), jump.ClickColor);
    EXPECT_EQ(groupAlpha(jump), jump.ClickAlpha);
    for (int i = 0; i < 3; ++i) {
        panel.frame();
        EXPECT_EQ(inFrame, (Seen{true, false, false, false})) << "held frame " << i;
    }
    panel.up(1, panel.centre("JumpButton"));
    panel.frame();
    // After a hold, release and click share a frame, unlike the quick tap, whose click comes one
    // frame before its release.
    EXPECT_EQ(inFrame, (Seen{false, false, true, true}));
    EXPECT_EQ(imageColor(jump), jump.UnClickColor);
    EXPECT_EQ(groupAlpha(jump), jump.UnClickAlpha);
}

TEST_F(UIButtonTest, TouchThatLeavesTheButtonBeforeLiftingIsReleasedWithoutAClick) {
    panel.down(1, panel.centre("JumpButton"));
    panel.frame();
    panel.move(1, vec2(500, 300));
    panel.frame();
    EXPECT_TRUE(inFrame.pressed);  // leaving does not let go
    panel.up(1, vec2(500, 300));
    panel.frame();
    // The same lift as after a hold, but off the button: the release flag still rises and the
    // click flag does not.
    EXPECT_EQ(inFrame, (Seen{false, false, true, false}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(releases, 1);
}

TEST_F(UIButtonTest, InteractableDecidesWhetherTouchesReachTheButtonAndItsOpacity) {
    EXPECT_FALSE(jump.Interactable());  // never written: reads false, still receives touches
    EXPECT_EQ(panel.events().raycast(panel.centre("JumpButton")), panel.element("JumpButton"));

    jump.setInteractable(false);
    // A disabled button shows the same opacity as a pressed one.
    EXPECT_EQ(groupAlpha(jump), jump.ClickAlpha);
    panel.down(1, panel.centre("JumpButton"));
    panel.up(1, panel.centre("JumpButton"));
    panel.frame();
    EXPECT_EQ(clicks, 0);
    // The disabled button lets the ray through to the look-pad beneath it, so a touch there
    // reaches the pad instead.
    EXPECT_EQ(panel.events().raycast(panel.centre("JumpButton")), panel.element("LookPad"));

    jump.setInteractable(true);
    EXPECT_TRUE(jump.Interactable());
    EXPECT_EQ(groupAlpha(jump), jump.UnClickAlpha);
    panel.down(2, panel.centre("JumpButton"));
    panel.up(2, panel.centre("JumpButton"));
    panel.frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIButtonTest, ToggleButtonFlipsOnClickWithoutFrameFlagsOrPushEvents) {
    jump.buttonType = ButtonType::Toggle;
    // Two clearly different colours let the checks below tell the on state from hovering.
    jump.ClickColor = {1, 0, 0, 1};
    jump.EnterColor = {0, 1, 0, 1};
    int on = 0, off = 0;
    jump.OnToggledTrue.add([&] { ++on; });
    jump.OnToggledFalse.add([&] { ++off; });
    vec2 p = panel.centre("JumpButton");

    panel.down(1, p);
    panel.frame();
    EXPECT_EQ(inFrame, Seen{});
    EXPECT_EQ(groupAlpha(jump), jump.ClickAlpha);
    panel.up(1, p);
    panel.frame();
    EXPECT_TRUE(jump.OnToggle());
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(inFrame, Seen{});
    // The counters only grow, so a zero sum means that none of the three ordinary events fired.
    EXPECT_EQ(clicks + presses + releases, 0);
    EXPECT_EQ(imageColor(jump), jump.ClickColor);
    // Opacity follows the finger and returns on lifting, while the colour follows the toggle state
    // and stays.
    EXPECT_EQ(groupAlpha(jump), jump.UnClickAlpha);

    // Hovering keeps the on colour; the second click turns it off.
    panel.move(2, p);
    // Touch 2 moves without going down, which makes it a hover rather than a press.
    panel.frame();
    EXPECT_EQ(imageColor(jump), jump.ClickColor);
    panel.down(1, p);
    panel.up(1, p);
    panel.frame();
    EXPECT_FALSE(jump.OnToggle());
    EXPECT_EQ(off, 1);
    EXPECT_EQ(imageColor(jump), jump.UnClickColor);
}

TEST_F(UIButtonTest, HoverScalesAnAnimatedButtonAndColoursIt) {
    UIButton& next = panel.button("NextWeaponButton");
    Transform& t = next.gameObject().transform();
    // Set up at rest when created.
    EXPECT_EQ(t.localScale(), next.IdleScale);
    EXPECT_EQ(imageColor(next), next.UnClickColor);
    EXPECT_EQ(groupAlpha(next), next.UnClickAlpha);
    // Only a move is sent, so the larger scale and the colour come from hovering alone, and both
    // are reached within one frame.
    panel.move(5, panel.centre("NextWeaponButton"));
    panel.frame();
    EXPECT_EQ(t.localScale(), next.PopUpScale);
    EXPECT_EQ(imageColor(next), next.EnterColor);
    panel.move(5, vec2(500, 300));
    panel.frame();
    EXPECT_EQ(t.localScale(), next.IdleScale);
    EXPECT_EQ(imageColor(next), next.UnClickColor);
}

TEST_F(UIButtonTest, ClickWhoseListenerHidesTheButtonLeavesClickedRaised) {
    jump.OnClick.add([this] { jump.gameObject().setActive(false); });
    panel.down(1, panel.centre("JumpButton"));
    panel.up(1, panel.centre("JumpButton"));
    // The second frame gives the flag another chance to fall, and it still stays up while the
    // button is hidden.
    panel.frame();
    panel.frame();
    EXPECT_TRUE(jump.OnClicked());

    // Only a later click of the shown button starts the sequence that lowers it.
    jump.OnClick.removeAll();
    // Removing all listeners drops the hiding one, so the button can stay shown, and the fixture's
    // click counter too, so clicks no longer counts from here.
    jump.gameObject().setActive(true);
    panel.frame();
    EXPECT_TRUE(jump.OnClicked());
    panel.down(2, panel.centre("JumpButton"));
    panel.up(2, panel.centre("JumpButton"));
    panel.frame();
    // With the button still shown after its click, one frame both raises the flag and lowers it.
    EXPECT_FALSE(jump.OnClicked());
}

}  // namespace
