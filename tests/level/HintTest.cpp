#include <gtest/gtest.h>

#include <string>

#include "level/FlowFixture.h"
#include "level/Hint.h"
#include "platform/ui/LookPad.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchInput.h"
#include "platform/ui/VirtualJoystick.h"
#include "progress/SaveManager.h"
#include "settings/SettingsManager.h"

namespace tbtest {
namespace {

using namespace tb;

// Level 1 entered from the main menu, as a player gets there, with its teaching volumes.
class Level1Hints : public FlowFixture {
  protected:
    void play() {
        startGame();
        enter(2);
        engine->frame(kFrame);
    }
    GameObject* display() { return engine->findByPath("HintCanvas/HintText"); }
    bool showing() { return display()->activeInHierarchy(); }
    std::string shownText() { return display()->getComponent<Text>()->text; }
    Hint& hint(const std::string& name) { return *engine->findByPath(name)->getComponent<Hint>(); }
    // Puts the player in the middle of a hint's volume and lets physics see it.
    void walkInto(const std::string& name) {
        engine->findByPath("Player")->transform().setPosition(
            engine->findByPath(name)->transform().position());
        seconds(0.1f);
    }
    void walkOut() {
        engine->findByPath("Player")->transform().setPosition({-6, 1.05f, -6});
        seconds(0.1f);
    }
};

TEST_F(Level1Hints, EnteringAVolumeShowsItsTextAndMarkerOnceForTheWholeSave) {
    play();
    // The player starts inside the walk-and-look hint.
    ASSERT_TRUE(showing());
    EXPECT_EQ(shownText(), hint("HintWalk").message);
    EXPECT_TRUE(engine->findByPath("HintCanvas/JoystickMarker")->activeInHierarchy());
    seconds(hint("HintWalk").duration + 0.1f);
    EXPECT_FALSE(showing());
    EXPECT_FALSE(engine->findByPath("HintCanvas/JoystickMarker")->activeInHierarchy());

    walkInto("HintJump");
    ASSERT_TRUE(showing());
    EXPECT_EQ(shownText(), hint("HintJump").message);
    EXPECT_TRUE(engine->findByPath("HintCanvas/JumpMarker")->activeInHierarchy());
    seconds(hint("HintJump").duration + 0.1f);
    ASSERT_FALSE(showing());

    // Again in this run, and in a later run of the same save: nothing.
    walkOut();
    walkInto("HintJump");
    EXPECT_FALSE(showing());
    play();
    EXPECT_FALSE(showing());  // not the walk hint either
    walkInto("HintJump");
    EXPECT_FALSE(showing());
    walkInto("HintHook");  // one not seen yet still shows
    EXPECT_EQ(shownText(), hint("HintHook").message);

    // A reset save starts the lessons over.
    manager().Reset();
    play();
    EXPECT_TRUE(showing());
    EXPECT_EQ(shownText(), hint("HintWalk").message);
}

TEST_F(Level1Hints, AHintSwitchedOffWhileItShowsTakesItsTextAndMarkerAway) {
    play();
    ASSERT_TRUE(showing());
    engine->findByPath("HintWalk")->setActive(false);
    EXPECT_FALSE(showing());
    EXPECT_FALSE(engine->findByPath("HintCanvas/JoystickMarker")->activeInHierarchy());
}

TEST_F(Level1Hints, WithHintsSwitchedOffInTheSettingsNoneShowsAndNoneIsUsedUp) {
    startGame();
    SettingsManager& settings = *SettingsManager::instance(*engine).get();
    ASSERT_NE(settings.hintsToggle.get(), nullptr);
    settings.ToggleHints(false);
    EXPECT_FALSE(settings.settingsPreset->hints);
    enter(2);
    engine->frame(kFrame);
    EXPECT_FALSE(showing());
    walkInto("HintJump");
    EXPECT_FALSE(showing());
    EXPECT_FALSE(hint("HintWalk").seen());
    EXPECT_FALSE(hint("HintJump").seen());

    // The switch is kept: the next run loads it off.
    play();
    EXPECT_FALSE(SettingsManager::instance(*engine)->settingsPreset->hints);
    EXPECT_FALSE(showing());
    SettingsManager::instance(*engine)->ToggleHints(true);
    walkOut();
    walkInto("HintJump");
    EXPECT_TRUE(showing());
}

TEST_F(Level1Hints, TouchesGoThroughAShowingHintToTheStickAndTheLookPad) {
    play();
    ASSERT_TRUE(showing());
    ASSERT_TRUE(engine->findByPath("HintCanvas/JoystickMarker")->activeInHierarchy());
    auto& touches = engine->system<TouchInput>();
    GameObject* stick = engine->findByPath("Player/Canvas/InputPanel/Joystick");
    vec2 centre = stick->getComponent<RectTransform>()->centre();
    touches.down(1, centre);
    engine->frame(kFrame);
    touches.move(1, centre + vec2(0, 120));
    engine->frame(kFrame);
    EXPECT_TRUE(stick->getComponent<VirtualJoystick>()->held());
    EXPECT_GT(stick->getComponent<VirtualJoystick>()->direction().y, 0.5f);

    // The text lies over the look-pad's part of the screen.
    auto* pad = engine->findByPath("Player/Canvas/InputPanel/LookPad")->getComponent<LookPad>();
    vec2 onText = display()->getComponent<RectTransform>()->centre() + vec2(200, 0);
    ASSERT_TRUE(pad->gameObject().getComponent<RectTransform>()->contains(onText));
    touches.down(2, onText);
    engine->frame(kFrame);
    EXPECT_TRUE(pad->held());
    EXPECT_TRUE(showing());
}

}  // namespace
}  // namespace tbtest
