/*
 * Launches the game into its menu scene, taps buttons by object path and checks what follows:
 * levels loading, the locked message, the settings panel, web links and quitting. Results are read
 * back from which panels are shown, from texts and from the number of button sounds playing. A
 * level load spans several frames, so tests that follow one step the engine until the active scene
 * changes. Level n sits at build index n + 1.
 */
#include <gtest/gtest.h>

#include "core/FramesUntil.h"
#include "input/UIButton.h"
#include "level/LaunchedGame.h"
#include "level/LoadingManager.h"
#include "level/MainMenuManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "settings/SettingsManager.h"
#include "settings/SoundManager.h"

namespace tb {
namespace {

using Argv = std::vector<std::string>;

// The game launched into its main menu (build index 0).
class MainMenuScene : public tbtest::LaunchedGame {
  protected:
    // The base must be named here: this one-argument launch hides the inherited one, so a plain
    // launch(0, storedLevel) would not compile.
    void launch(int storedLevel = -1) { LaunchedGame::launch(0, storedLevel); }
    // Looked up on each call, since a test may replace the engine; it needs a scene whose Canvas
    // carries the menu.
    MainMenuManager& menu() { return *at("Canvas")->getComponent<MainMenuManager>(); }
    bool loadingShown() { return shown("LoadingManager/LoadingCanvas"); }
    std::string lockedText() { return at("Canvas/LevelSelect/LockedMessage")->getComponent<Text>()->text; }
    // Button sounds sounding now.
    int clicks() {
        // A voice counts while it holds a clip, so overlapping sounds add up and finished ones
        // drop out. This is not a running total of presses.
        int n = 0;
        for (auto& v : SoundManager::instance(*engine)->buttonAd->voices()) n += v.clip != nullptr;
        return n;
    }
};

TEST_F(MainMenuScene, LevelButtonsAreUsableUpToTheHighestLevelReached) {
    struct Case {
        int storedLevel;  // -1: a first start, nothing stored
        // The stored value plus one, kept within 1 to 6: 2 gives three usable levels, 9 still
        // gives six.
        int usable;
    } cases[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {5, 6}, {6, 6}, {9, 6}};
    for (Case c : cases) {
        SCOPED_TRACE(c.storedLevel);
        // The old engine goes before its folder is deleted, so it cannot write a save there
        // afterwards that the next case would find.
        engine.reset();
        std::filesystem::remove_all(folder);
        launch(c.storedLevel);
        auto& buttons = menu().allsceneButton;
        ASSERT_EQ(buttons.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            UIButton* b = buttons[size_t(i)].get();
            EXPECT_EQ(b->Interactable(), i < c.usable);
            // A locked button lets raycasts through as well, yet a press on it must still bring up
            // the locked message, as checked below.
            EXPECT_EQ(b->gameObject().getComponent<CanvasGroup>()->blocksRaycasts, i < c.usable);
        }
        tap("Canvas/MainPanel/PlayButton");
        ASSERT_TRUE(shown("Canvas/LevelSelect"));
        EXPECT_FALSE(shown("Canvas/LevelSelect/LockedMessage"));
        // With all six usable there is no locked button left to press.
        if (c.usable < 6) {
            // A locked button loads nothing; pressing it says which level to finish.
            const int locked = c.usable + 1;
            tap("Canvas/LevelSelect/Level" + std::to_string(locked) + "Button");
            EXPECT_FALSE(loadingShown());
            EXPECT_TRUE(shown("Canvas/LevelSelect"));
            ASSERT_TRUE(shown("Canvas/LevelSelect/LockedMessage"));
            EXPECT_EQ(lockedText(), "Finish level " + std::to_string(c.usable) + " to unlock level " +
                                        std::to_string(locked));
        }
        // The highest usable level is the boundary case. With 1 stored, level 3 was refused above
        // and level 2 loads here, at build index 3.
        tap("Canvas/LevelSelect/Level" + std::to_string(c.usable) + "Button");
        EXPECT_TRUE(loadingShown());
        EXPECT_TRUE(
            tbtest::framesUntil(*engine, [&] { return engine->scenes.activeScene().buildIndex != 0; }));
        EXPECT_EQ(engine->scenes.activeScene().buildIndex, c.usable + 1);
    }
}

TEST_F(MainMenuScene, ChoosingALevelClicksTwiceClosesTheSelectionAndLoadsBehindTheLoadingScreen) {
    launch();
    EXPECT_FALSE(shown("Canvas/LevelSelect"));
    EXPECT_EQ(clicks(), 0);
    tap("Canvas/MainPanel/PlayButton");
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(shown("Canvas/LevelSelect"));
    seconds(1);  // the click has died away
    ASSERT_EQ(clicks(), 0);

    tap("Canvas/LevelSelect/Level1Button");
    // Both sounds come from this one tap. Without the pause above, the play button's click could
    // still be counted.
    EXPECT_EQ(clicks(), 2);
    EXPECT_FALSE(shown("Canvas/LevelSelect"));
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(tbtest::framesUntil(*engine, [&] { return engine->scenes.activeScene().buildIndex == 2; }));
    // The wait ends as soon as the new scene is active; the loading screen is checked one frame
    // later.
    engine->frame(kDt);
    EXPECT_FALSE(loadingShown());
    EXPECT_NE(engine->findWithTag("Player"), nullptr);
}

TEST_F(MainMenuScene, TheLockedMessageGoesAfterItsTimeAndASecondPressRestartsIt) {
    launch();
    const std::string message = "Canvas/LevelSelect/LockedMessage";
    tap("Canvas/MainPanel/PlayButton");
    tap("Canvas/LevelSelect/Level3Button");
    EXPECT_EQ(lockedText(), "Finish level 2 to unlock level 3");
    seconds(2);
    tap("Canvas/LevelSelect/Level2Button");  // the first press's timer must not hide this one
    EXPECT_EQ(lockedText(), "Finish level 1 to unlock level 2");
    // About 4 s after the first press but only 2 s after the second. The message lasts between 2
    // and 3.5 s, so a first timer left running would have hidden it by now.
    seconds(2);
    EXPECT_TRUE(shown(message));
    seconds(1.5f);
    EXPECT_FALSE(shown(message));
    EXPECT_EQ(engine->scenes.activeScene().buildIndex, 0);
}

TEST_F(MainMenuScene, TheLockedMessagePatternComesFromData) {
    launch();
    // {level} appears twice to prove that each occurrence is replaced; {previous} is one less than
    // the level asked for.
    menu().lockedMessage = "{level}: beat {previous} first ({level})";
    EXPECT_EQ(menu().lockedMessageFor(3), "3: beat 2 first (3)");
}

TEST_F(MainMenuScene, TheSettingsPanelTakesTheMainPanelsPlaceAndGivesItBack) {
    launch();
    const std::string panel = "SettingsManager/Canvas/SettingsPanel";
    tap("Canvas/MainPanel/SettingsButton");
    EXPECT_TRUE(shown(panel));
    EXPECT_FALSE(shown("Canvas/MainPanel"));
    tap(panel + "/Window/CloseButton");
    EXPECT_FALSE(shown(panel));
    EXPECT_TRUE(shown("Canvas/MainPanel"));

    // Each open and close flips the main panel: hidden beforehand, opening the settings shows it.
    menu().ToggleMainMenu();
    EXPECT_FALSE(shown("Canvas/MainPanel"));
    // Called directly because the settings button is hidden along with the main panel.
    SettingsManager::instance(*engine)->ToggleSettingsPanel();
    EXPECT_TRUE(shown("Canvas/MainPanel"));
}

TEST_F(MainMenuScene, WebLinkButtonsHandTheirAddressToTheOpenerAndAMissingOpenerIsLogged) {
    launch();
    std::vector<Argv> spawned;
    // Records the argument list instead of starting a process, so no browser opens during the
    // test.
    urlOpener(*engine).spawn = [&](const Argv& argv) {
        spawned.push_back(argv);
        return 0;
    };
    struct Case {
        const char* button;
        const char* url;
    } cases[] = {{"Canvas/MainPanel/RateButton", "https://example.com/tetherblade/rate"},
                 {"Canvas/MainPanel/PrivacyButton", "https://example.com/tetherblade/privacy"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        seconds(1);
        // Cleared for each case, so the comparison below also proves that one tap spawns exactly
        // one command.
        spawned.clear();
        tap(c.button);
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(spawned, (std::vector<Argv>{{"xdg-open", c.url}}));
    }

    std::vector<std::string> log;
    logSink(*engine).write = [&](const std::string& line) { log.push_back(line); };
    urlOpener(*engine).program = "tb-no-such-opener";
    // Back to the real spawner, now with a program name that cannot be found, to take the failing
    // path. It also drops the lambda that refers to the local list.
    urlOpener(*engine).spawn = UrlOpener::spawnDetached;
    tap("Canvas/MainPanel/RateButton");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("tb-no-such-opener"), std::string::npos) << log[0];
    EXPECT_TRUE(shown("Canvas/MainPanel"));  // the menu goes on
    // The sink refers to the local log, and the engine belongs to the fixture and outlives this
    // body, so it must be detached before returning.
    logSink(*engine).write = nullptr;
}

TEST_F(MainMenuScene, TheQuitButtonAsksTheApplicationToEnd) {
    launch();
    EXPECT_FALSE(quitRequested(*engine));
    tap("Canvas/MainPanel/QuitButton");
    // The tap only records a request: the engine is still there afterwards, and the click can be
    // counted.
    EXPECT_TRUE(quitRequested(*engine));
    EXPECT_EQ(clicks(), 1);
}

}  // namespace
}  // namespace tb
