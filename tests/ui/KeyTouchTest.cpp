/*
 * Checks that a held or tapped key works a touch control just as a finger would. Key changes go
 * into the keyboard system; when a frame runs, each KeyTouch turns its own keys into down, move
 * and up events of a touch of its own, which reach the control by the same path as real touches.
 * Results are therefore read at the joystick, the buttons and the event system, and no control
 * changes until a frame has run. The last tests cover key names in data, the mapping from SDL
 * keycodes and the keys wired into the player template.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/DataError.h"
#include "platform/render/Window.h"
#include "platform/ui/KeyTouch.h"
#include "platform/ui/KeyboardInput.h"
#include "player/PlayerFixture.h"
#include "ui/TouchPanel.h"

namespace {

using namespace tbtest;

// The touch panel with keyboard controls on the joystick and the jump button.
struct KeyPanel {
    // Has to stay the first member, because the references below are initialised from it in
    // declaration order.
    TouchPanel panel;
    KeyTouch& stick = *panel.element("Joystick")->addComponent<KeyTouch>();
    KeyTouch& jump = *panel.element("JumpButton")->addComponent<KeyTouch>();
    KeyboardInput& keys = panel.engine.system<KeyboardInput>();

    KeyPanel() {
        stick.mode = KeyTouchMode::Stick;
        stick.up = "W", stick.down = "S", stick.left = "A", stick.right = "D";
        // The main and the alternative key of a direction count the same, so they can be mixed, as
        // in Left with S.
        stick.altUp = "Up", stick.altDown = "Down", stick.altLeft = "Left", stick.altRight = "Right";
        stick.reach = 100;  // the joystick's handle range
        jump.key = "Space";
    }
};

// The jump button's flags as per-frame code sees them.
struct Seen {
    // One sample is taken per frame and compared as a whole, so a flag that comes a frame early or
    // late fails the test.
    bool pressed = false, onpressed = false, released = false, clicked = false;
    bool operator==(const Seen&) const = default;
};

TEST(KeyTouch, ButtonKeyGivesTheSameButtonFlagsFrameByFrameAsAFingerOnIt) {
    // Per frame: what happens before it. "p" press, "r" release, "" nothing; in order.
    struct Case {
        const char* what;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"tap between two frames", {"pr", ""}},
        {"pressed for one frame", {"p", "r", ""}},
        {"held several frames", {"p", "", "", "r", ""}},
        {"released and pressed again between frames", {"p", "rp", "r"}},
    };
    // Builds a new panel for each run, so nothing carries over, and plays the same script either
    // as changes of the Space key or as raw touches of finger 1 at the button's centre. Returns
    // the flags seen in each frame and the total of clicks.
    auto run = [](const Case& c, bool byKey) {
        KeyPanel k;
        UIButton& button = k.panel.button("JumpButton");
        std::vector<Seen> seen;
        int clicks = 0;
        button.OnClick.add([&] { ++clicks; });
        k.panel.hook([&] {
            seen.push_back({button.isPressed(), button.OnPressed(), button.OnRelease(), button.OnClicked()});
        });
        vec2 at = k.panel.centre("JumpButton");
        for (const std::string& f : c.frames) {
            // All letters of one string happen before the same frame. For "rp" the key goes up and
            // down again with no frame between, and neither change may be lost.
            for (char a : f) {
                if (byKey)
                    k.keys.setKey("Space", a == 'p');
                else
                    k.panel.touches().push(1, a == 'p' ? TouchPhase::Down : TouchPhase::Up, at);
            }
            k.panel.frame();
        }
        return std::pair{seen, clicks};
    };
    for (const Case& c : cases) {
        // The finger run is the expected result, so the key has to match whatever the button does
        // for a real touch.
        auto byFinger = run(c, false), byKey = run(c, true);
        EXPECT_EQ(byKey.first, byFinger.first) << c.what;
        EXPECT_EQ(byKey.second, byFinger.second) << c.what << ": clicks";
    }
    // The finger side really clicks, so the comparison is not between two silent buttons.
    EXPECT_EQ(run(cases[0], false).first[0], (Seen{true, true, false, true}));
}

TEST(KeyTouch, StickKeysMoveTheJoystickToTheNormalisedHeldDirection) {
    // Each part of a unit diagonal: (1, 1) divided by its length sqrt(2) gives about 0.7071 twice,
    // which is sqrt(0.5).
    const float d = std::sqrt(0.5f);
    struct Case {
        std::vector<const char*> held;
        vec3 expected;
    };
    // Opposite keys cancel before the length is set, so A, D and W together still give a full (0,
    // 0, 1). W with Up gives no more than W alone.
    const Case cases[] = {
        {{"D"}, {1, 0, 0}},      {{"A"}, {-1, 0, 0}},          {{"W"}, {0, 0, 1}},
        {{"S"}, {0, 0, -1}},     {{"W", "D"}, {d, 0, d}},      {{"S", "A"}, {-d, 0, -d}},
        {{"Up"}, {0, 0, 1}},     {{"Left", "S"}, {-d, 0, -d}}, {{"W", "Up"}, {0, 0, 1}},
        {{"W", "S"}, {0, 0, 0}}, {{"A", "D", "W"}, {0, 0, 1}},
    };
    KeyPanel k;
    for (const Case& c : cases) {
        std::string what;
        for (const char* key : c.held) {
            k.keys.press(key);
            what += std::string(key) + " ";
        }
        k.panel.frame();
        vec3 got = k.panel.joystick().moveInput();
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << what;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << what;
        // This holds for W with S too: the direction is zero, but the stick stays held while the
        // keys are down.
        EXPECT_TRUE(k.panel.joystick().held()) << what;
        // The frame that follows ends the touch, so the next case starts from a free stick.
        k.keys.releaseAll();
        k.panel.frame();
        EXPECT_EQ(k.panel.joystick().moveInput(), vec3(0)) << what << "released";
        EXPECT_FALSE(k.panel.joystick().held()) << what << "released";
    }

    // Changing keys while held steers the same touch; letting go of one keeps the other.
    k.keys.press("W");
    k.panel.frame();
    // D joins a touch that W already holds, which turns the direction from straight up to the
    // diagonal and x from 0 to about 0.7071. Once W is let go, D alone gives x = 1 and the knob
    // sits at the full reach, 100 to the right.
    k.keys.press("D");
    k.panel.frame();
    EXPECT_NEAR(k.panel.joystick().moveInput().x, d, 1e-5f);
    k.keys.release("W");
    k.panel.frame();
    EXPECT_NEAR(k.panel.joystick().moveInput().x, 1, 1e-5f);
    EXPECT_EQ(k.panel.element("Joystick/Knob")->getComponent<RectTransform>()->anchoredPosition,
              vec2(100, 0));
    k.keys.release("D");
    k.panel.frame();
    EXPECT_EQ(k.panel.joystick().moveInput(), vec3(0));

    // Half the handle range: a diagonal lands inside the stick, at half its length.
    k.stick.reach = 50;
    k.keys.press("W");
    k.keys.press("A");
    k.panel.frame();
    EXPECT_NEAR(k.panel.joystick().moveInput().x, -d / 2, 1e-5f);
    EXPECT_NEAR(k.panel.joystick().moveInput().z, d / 2, 1e-5f);
}

TEST(KeyTouch, KeysWalkWhileTheMouseLooksAndEveryControlHasItsOwnTouch) {
    KeyPanel k;
    // Each control takes its own id from kFirstTouchId up, so the event system can follow D and
    // Space as two pointers beside the mouse, which is pointer 0 here.
    EXPECT_GE(k.stick.touchId(), KeyboardInput::kFirstTouchId);
    EXPECT_GE(k.jump.touchId(), KeyboardInput::kFirstTouchId);
    EXPECT_NE(k.stick.touchId(), k.jump.touchId());

    vec2 look{900, 300};
    k.panel.down(0, look);  // the mouse, held on the look-pad
    k.panel.frame();
    k.keys.press("D");
    k.keys.press("Space");
    k.panel.move(0, look + vec2(12, -5));
    k.panel.frame();
    EXPECT_EQ(k.panel.lookPad().lookInput(), vec2(12, -5));
    EXPECT_NEAR(k.panel.joystick().moveInput().x, 1, 1e-5f);
    EXPECT_TRUE(k.panel.button("JumpButton").isPressed());

    k.keys.release("D");
    k.panel.move(0, look + vec2(20, -5));
    k.panel.frame();
    // Look input is the movement since the last frame, not the distance from where the mouse went
    // down: going from offset (12, -5) to (20, -5) gives (8, 0).
    EXPECT_EQ(k.panel.lookPad().lookInput(), vec2(8, 0));
    EXPECT_EQ(k.panel.joystick().moveInput(), vec3(0));
    EXPECT_TRUE(k.panel.events().isPointerDown(0));
    // Letting go of D ends only the stick's touch; the mouse and the Space key keep theirs.
    EXPECT_TRUE(k.panel.button("JumpButton").isPressed());
}

TEST(KeyTouch, KeyDrivenTouchesReachTheTouchListenerThatRecordsASession) {
    KeyPanel k;
    std::vector<TouchEvent> heard;
    k.panel.engine.system<TouchInput>().setListener([&](const TouchEvent& e) { heard.push_back(e); });
    k.keys.press("D");
    k.panel.frame();
    k.keys.release("D");
    k.panel.frame();
    // A further frame with no key held, so the exact count of 3 also shows that an idle key sends
    // nothing more.
    k.panel.frame();
    ASSERT_EQ(heard.size(), 3u);
    vec2 centre = k.panel.element("Joystick")->getComponent<RectTransform>()->centre();
    EXPECT_EQ(heard[0].id, k.stick.touchId());
    EXPECT_EQ(heard[0].phase, TouchPhase::Down);
    // The touch goes down at the stick's centre and then moves by direction times reach, so D
    // becomes an offset of (100, 0).
    EXPECT_EQ(heard[0].position, centre);
    EXPECT_EQ(heard[1].phase, TouchPhase::Move);
    EXPECT_EQ(heard[1].position, centre + vec2(100, 0));
    EXPECT_EQ(heard[2].phase, TouchPhase::Up);
}

TEST(KeyTouch, SwitchingTheControlOffOrHidingItsElementLiftsItsTouch) {
    for (bool hideObject : {false, true}) {
        KeyPanel k;
        k.keys.press("D");
        k.panel.frame();
        ASSERT_TRUE(k.panel.events().isPointerDown(k.stick.touchId()));
        if (hideObject)
            k.stick.gameObject().setActive(false);
        else
            k.stick.setEnabled(false);
        // D is still held on the keyboard, so it is the state of the control or its object that
        // has to end the touch.
        k.panel.frame();
        EXPECT_FALSE(k.panel.events().isPointerDown(k.stick.touchId())) << hideObject;
        EXPECT_EQ(k.panel.joystick().moveInput(), vec3(0)) << hideObject;
        // The held key must not start a new touch while the control is off, even after more
        // frames.
        k.panel.frames(2);
        EXPECT_FALSE(k.panel.events().isPointerDown(k.stick.touchId())) << hideObject;

        // Back on with the key still held: it presses again.
        if (hideObject)
            k.stick.gameObject().setActive(true);
        else
            k.stick.setEnabled(true);
        // No new key press is sent; the held state alone is enough to start a touch again.
        k.panel.frame();
        EXPECT_NEAR(k.panel.joystick().moveInput().x, 1, 1e-5f) << hideObject;
    }
}

TEST(KeyTouch, KeyboardForgetsEverythingOnFocusLossAndIgnoresUnknownNames) {
    KeyPanel k;
    k.keys.press("W");
    k.keys.press("Space");
    // The keyboard drops an unknown name without an error, whereas the same mistake in data stops
    // the load.
    k.keys.press("NoSuchKey");
    EXPECT_TRUE(k.keys.held("W"));
    EXPECT_FALSE(k.keys.held("NoSuchKey"));
    // A plain release leaves a quick tap to be played in the next frame; releaseAll also discards
    // presses that no frame has seen yet.
    k.keys.releaseAll();
    EXPECT_FALSE(k.keys.held("W"));
    k.panel.frame();
    EXPECT_FALSE(k.panel.joystick().held());
    EXPECT_FALSE(k.panel.button("JumpButton").OnPressed());  // no press survives the loss either

    // Lost while keys hold the stick and the button: their touches are cancelled, so nothing clicks.
    int clicks = 0;
    k.panel.button("JumpButton").OnClick.add([&] { ++clicks; });
    k.keys.press("Space");
    k.keys.press("D");
    k.panel.frame();
    ASSERT_TRUE(k.panel.button("JumpButton").isPressed());
    ASSERT_TRUE(k.panel.joystick().held());
    // Both touches are already down, so they have to be ended, not just forgotten. An ordinary
    // release of Space at this point would click.
    k.keys.releaseAll();
    k.panel.frames(2);
    EXPECT_FALSE(k.panel.button("JumpButton").isPressed());
    EXPECT_FALSE(k.panel.joystick().held());
    EXPECT_EQ(k.panel.events().activePointerCount(), 0);
    EXPECT_EQ(clicks, 0);
}

TEST(KeyTouch, DataNamesKeysAndRejectsUnknownOnesWithFileAndPath) {
    Engine engine;
    json good = json::parse(R"({"name": "Pad", "components": [
        {"type": "RectTransform"},
        {"type": "KeyTouch", "mode": "Stick", "up": "W", "altUp": "Up", "right": "D", "reach": 40}]})");
    KeyTouch* t = instantiateJson(engine, good, "pad.json")->getComponent<KeyTouch>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mode, KeyTouchMode::Stick);
    EXPECT_EQ(t->up, KeyName("W"));
    EXPECT_EQ(t->altUp, KeyName("Up"));
    EXPECT_EQ(t->right, KeyName("D"));
    // The data leaves "left" out, and a key that isn't set has index -1.
    EXPECT_EQ(t->left.index, -1);
    EXPECT_EQ(t->reach, 40);

    // A copy of the data that just loaded with one field changed, so a failure can only come from
    // that field. "Uparrow" starts with the valid name "Up", which shows that names have to match
    // in full.
    json bad = good;
    bad["components"][1]["altUp"] = "Uparrow";
    try {
        instantiateJson(engine, bad, "pad.json");
        ADD_FAILURE() << "an unknown key name loaded";
    } catch (const DataError& e) {
        // The message has to name the file, the field and the rejected value, so that the mistake
        // can be found in the data.
        std::string m = e.what();
        EXPECT_NE(m.find("pad.json"), std::string::npos) << m;
        EXPECT_NE(m.find("altUp"), std::string::npos) << m;
        EXPECT_NE(m.find("Uparrow"), std::string::npos) << m;
    }
}

TEST(KeyTouch, SdlKeycodesMapToPortableNames) {
    // SDL keycodes: printable keys are their lowercase character, others their scancode | 1 << 30.
    constexpr int32_t kScancodeBit = 1 << 30;
    struct Case {
        int32_t keycode;
        const char* name;  // nullptr: no name
    };
    // Up, for example, is 1073741824 | 82 = 1073741906. Both Shift keys share one name and so do
    // the two enter keys, so a binding can't tell them apart. Capital 'W' has no name because the
    // keycode of that key is the lowercase character.
    const Case cases[] = {
        {'w', "W"},
        {'a', "A"},
        {'z', "Z"},
        {'0', "0"},
        {'9', "9"},
        {' ', "Space"},
        {'\r', "Return"},
        {'\t', "Tab"},
        {'\x1b', "Escape"},
        {'\b', "Backspace"},
        {kScancodeBit | 82, "Up"},
        {kScancodeBit | 81, "Down"},
        {kScancodeBit | 80, "Left"},
        {kScancodeBit | 79, "Right"},
        {kScancodeBit | 225, "Shift"},
        {kScancodeBit | 229, "Shift"},
        {kScancodeBit | 224, "Ctrl"},
        {kScancodeBit | 88, "Return"},  // the keypad's enter
        {'W', nullptr},
        {';', nullptr},
        {kScancodeBit | 58, "F1"},
        {kScancodeBit | 60, "F3"},
        {kScancodeBit | 69, "F12"},
        {kScancodeBit | 104, nullptr},  // F13
    };
    for (const Case& c : cases) {
        const char* got = keyNameOf(c.keycode);
        if (!c.name) {
            EXPECT_EQ(got, nullptr) << c.keycode;
            continue;
        }
        // Has to stop the test on null, since the checks below use got as a string.
        ASSERT_NE(got, nullptr) << c.keycode;
        EXPECT_STREQ(got, c.name) << c.keycode;
        // Guards the link between the two tables: press would ignore a name the keyboard doesn't
        // know, and the key would do nothing.
        EXPECT_GE(KeyboardInput::keyIndex(got), 0) << got << " is not a key the keyboard knows";
    }
}

// The real player template: the keys drive its input state through its own controls.
struct KeyTouchPlayerTest : PlayerFixture {
    KeyboardInput& keys() { return engine.system<KeyboardInput>(); }
    // Finds the player anew on each call and dereferences the result, so a scene with a player has
    // to be loaded first.
    PlayerInputs& inputs() { return *engine.findByPath("Player")->getComponent<PlayerInputs>(); }
};

TEST_F(KeyTouchPlayerTest, TemplateWiresWalkJumpFireHookAndNextWeaponKeys) {
    load(std::string("[") + kFloor + "]", {0, 1, 0});
    frames(30);  // settle on the floor
    struct Case {
        const char* key;
        bool tap;  // pressed and released between frames; else held
        // Points to the flag the key should set; null for the walk keys, which are judged by move
        // alone.
        bool PlayerInputs::*flag;
        vec2 move;
    };
    // The stick's z arrives here as y of moveInput. A walk key tapped between frames still gives
    // one frame of full movement, and F has to set Shoot whether it is tapped or held.
    const Case cases[] = {
        {"W", false, nullptr, {0, 1}},
        {"Up", false, nullptr, {0, 1}},
        {"A", false, nullptr, {-1, 0}},
        {"Right", false, nullptr, {1, 0}},
        {"W", true, nullptr, {0, 1}},
        {"Space", true, &PlayerInputs::isJumping, {0, 0}},
        {"F", false, &PlayerInputs::Shoot, {0, 0}},
        {"F", true, &PlayerInputs::Shoot, {0, 0}},
        {"Return", false, &PlayerInputs::Shoot, {0, 0}},
        {"E", true, &PlayerInputs::Grappled, {0, 0}},
        {"Q", true, &PlayerInputs::changeWeaponright, {0, 0}},
    };
    for (const Case& c : cases) {
        keys().press(c.key);
        if (c.tap) keys().release(c.key);
        frames(1);
        if (c.flag) {
            EXPECT_TRUE(inputs().*c.flag) << c.key;
        }
        EXPECT_NEAR(inputs().moveInput.x, c.move.x, 1e-5f) << c.key;
        EXPECT_NEAR(inputs().moveInput.y, c.move.y, 1e-5f) << c.key;
        keys().releaseAll();
        // Leaves time for the touches to end and for the flags and the movement to go back to
        // zero, so that no case sees the one before it.
        frames(30);
        if (c.flag) {
            EXPECT_FALSE(inputs().*c.flag) << c.key << " after release";
        }
        EXPECT_EQ(inputs().moveInput, vec2(0)) << c.key << " after release";
    }
}

}  // namespace
