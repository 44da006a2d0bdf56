/*
 * Drives a launched level's pause menu by taps and by the engine's background signal, and after
 * each one compares the time scale with what is shown on screen. The fixture's two expectations,
 * playing and paused, are the states the tests move between, and settings opened from either must
 * lead back to the same one. Later tests leave the level by restart and main menu, replace the
 * player under the level's settings button, and run a manager that has no menus or player around
 * it.
 */
#include <gtest/gtest.h>

#include "core/FramesUntil.h"
#include "level/GameManager.h"
#include "level/LaunchedGame.h"
#include "level/PauseMenuManager.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "records/SettingsPreset.h"
#include "settings/SettingsManager.h"

namespace tb {
namespace {

// Level 1 (build index 2) as the game loads it.
class PauseMenuLevel : public tbtest::LaunchedGame {
  protected:
    void SetUp() override {
        LaunchedGame::SetUp();
        launch(2);
    }
    // Hides the base version so that paths are relative to the player's canvas: "Hud" becomes
    // "Player/Canvas/Hud". Anything outside that canvas has to name LaunchedGame:: explicitly, as
    // settingsButton does.
    bool shown(const std::string& path) { return LaunchedGame::shown("Player/Canvas/" + path); }
    void tap(const std::string& path) { LaunchedGame::tap("Player/Canvas/" + path); }
    // The level's own, above the player's interface.
    void settingsButton() { LaunchedGame::tap("SettingsCanvas/SettingsButton"); }
    // Playing: the pause menu hidden, the play interface and touch controls shown, time running.
    void expectPlaying() {
        EXPECT_EQ(float(engine->time.timeScale), 1);
        EXPECT_FALSE(shown("PauseMenu"));
        EXPECT_TRUE(shown("Hud"));
        EXPECT_TRUE(shown("InputPanel"));
    }
    // Reverses expectPlaying in all four checks, so a half-finished change of state fails both.
    void expectPaused() {
        EXPECT_EQ(float(engine->time.timeScale), 0);
        EXPECT_TRUE(shown("PauseMenu"));
        EXPECT_FALSE(shown("Hud"));
        EXPECT_FALSE(shown("InputPanel"));
    }
};

TEST_F(PauseMenuLevel, PausingStopsTimeAndHidesTheTouchControlsUntilResumed) {
    ASSERT_EQ(PauseMenuManager::pauseMenuManager(*engine),
              engine->findByPath("Player")->getComponent<PauseMenuManager>());
    {
        SCOPED_TRACE("level start: the pause menu, authored visible, is hidden");
        expectPlaying();
    }
    // The second round catches a resume that leaves something behind and spoils the next pause.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tap("Hud/PauseButton");
        expectPaused();
        // Both readings are taken after the pause, so the comparison below can be exact: a stopped
        // clock adds nothing at all, not just very little.
        double clock = engine->time.time;
        vec3 at = engine->findByPath("Player")->transform().position();
        frames(30);
        EXPECT_EQ(engine->time.time, clock);
        EXPECT_EQ(engine->time.deltaTime, 0);
        EXPECT_EQ(engine->findByPath("Player")->transform().position(), at);

        tap("PauseMenu/ResumeButton");
        expectPlaying();
        frames(3);
        EXPECT_GT(engine->time.time, clock);
    }
}

TEST_F(PauseMenuLevel, GoingToTheBackgroundPausesALevelInPlayAndComingBackKeepsItPaused) {
    frames(5);
    engine->applicationPause.invoke(true);
    expectPaused();
    // Hidden again while paused (a second tab switch): the menu stays, it does not flip.
    engine->applicationPause.invoke(true);
    expectPaused();
    // Coming back must not resume by itself; the ten frames give a late resume time to show.
    engine->applicationPause.invoke(false);
    frames(10);
    expectPaused();
    tap("PauseMenu/ResumeButton");
    expectPlaying();
}

TEST_F(PauseMenuLevel, SettingsDuringPlayHideTheTouchControlsAndWhilePausedTakeThePauseMenusPlace) {
    {
        SCOPED_TRACE("during play");
        settingsButton();
        // Settings do not stop time during play: just the touch panel goes, while the play
        // interface stays.
        EXPECT_FALSE(shown("InputPanel"));
        EXPECT_TRUE(shown("Hud"));
        EXPECT_EQ(float(engine->time.timeScale), 1);
        settingsButton();
        expectPlaying();
    }
    {
        SCOPED_TRACE("while paused");
        tap("Hud/PauseButton");
        settingsButton();
        EXPECT_FALSE(shown("PauseMenu"));
        EXPECT_FALSE(shown("InputPanel"));  // pausing hid them
        EXPECT_EQ(float(engine->time.timeScale), 0);
        settingsButton();
        expectPaused();
        tap("PauseMenu/ResumeButton");
        expectPlaying();
    }
}

TEST_F(PauseMenuLevel, RestartAndMainMenuSaveAndLeaveWithTimeRunning) {
    // Launched from the main menu, so the placed save manager with its records does the saving.
    launch(0);
    // One reference serves both cases although each loads level 2 again, so the record has to
    // outlive the scene changes.
    SettingsPreset& record = *SettingsManager::instance(*engine)->settingsPreset;
    // Loads the file into a separate preset, so the result is what was written and not what the
    // live record holds.
    auto savedSensitivity = [&] {
        SettingsPreset onDisk;
        onDisk.Load((folder / "playerConfig.data").string());
        return onDisk.senstivity;
    };
    // The two sensitivities differ, so the second case cannot pass on the 21 that the first one
    // left on disk.
    struct Case {
        const char* button;
        int buildIndex;
        float sensitivity;  // changed in memory only, before the button
    } cases[] = {{"PauseMenu/RestartButton", 2, 21}, {"PauseMenu/MainMenuButton", 0, 22}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        engine->scenes.loadScene(2);
        frames(1);
        record.senstivity = c.sensitivity;
        // If the file already held the value, finding it there after the button would prove
        // nothing.
        ASSERT_NE(savedSensitivity(), c.sensitivity);
        int changes = 0;
        // Added after the level has loaded, so that load is not counted. The handler refers to a
        // local and is removed before the local goes out of scope.
        int id = engine->scenes.activeSceneChanged.add([&](const std::pair<Scene, Scene>&) { ++changes; });
        // A restarted level has a new object at the same path, so a lookup by path could not tell
        // the two apart; the reference turns false once the old player is destroyed.
        Ref<GameObject> oldPlayer(engine->findByPath("Player"));
        tap("Hud/PauseButton");
        tap(c.button);
        // Checked before waiting for the scene change: the button itself has to restore time and
        // write the file.
        EXPECT_EQ(float(engine->time.timeScale), 1);
        EXPECT_EQ(savedSensitivity(), c.sensitivity);
        EXPECT_TRUE(tbtest::framesUntil(*engine, [&] { return changes > 0; }));
        engine->scenes.activeSceneChanged.remove(id);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(engine->scenes.activeScene().buildIndex, c.buildIndex);
        EXPECT_FALSE(oldPlayer);
        EXPECT_EQ(float(engine->time.timeScale), 1);
        frames(2);
        EXPECT_GT(engine->time.deltaTime, 0);
    }
}

TEST_F(PauseMenuLevel, TheLevelsSettingsButtonServesTheNewPlayerAfterAContinue) {
    launch(0);
    engine->scenes.loadScene(2);
    frames(1);
    // Kept just for comparing addresses and never dereferenced, since the object may be gone after
    // the restart of references.
    GameObject* first = engine->findWithTag("Player");
    GameManager::gameManager(*engine)->RestartReferences();
    frames(1);
    GameObject* fresh = engine->findWithTag("Player");
    ASSERT_NE(fresh, first);
    GameObject* panel = SettingsManager::instance(*engine)->settingsPanel.get();
    settingsButton();
    EXPECT_TRUE(panel->activeSelf());
    // Looked up from the new player's own transform, so a panel on the old player cannot satisfy
    // the check.
    EXPECT_FALSE(fresh->transform().find("Canvas/InputPanel")->activeSelf());
    LaunchedGame::tap("SettingsManager/Canvas/SettingsPanel/Window/CloseButton");  // the open panel is modal
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(fresh->transform().find("Canvas/InputPanel")->activeSelf());
}

TEST(PauseMenuAccessor, AManagerMadeByItsAccessorPausesAndLeavesWithoutMenusOrPlayer) {
    Engine engine;
    installData(engine, defaultDataRoot());
    engine.scenes.loadScene(0);
    engine.frame(1 / 60.0f);
    // Replaces the loaded scene with an empty one, so the accessor has to make its own object, as
    // the name checked below shows.
    engine.replaceScene([] {});
    PauseMenuManager* menu = PauseMenuManager::pauseMenuManager(engine);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->gameObject().name, "PauseMenuManager");
    engine.frame(1 / 60.0f);
    menu->PauseGame();
    EXPECT_EQ(float(engine.time.timeScale), 0);
    menu->TogglePauseMenu();
    menu->ResumeGame();
    EXPECT_EQ(float(engine.time.timeScale), 1);
    // Paused again so that GoToMainMenu has something to restore; otherwise the check for 1 would
    // pass on what ResumeGame did.
    menu->PauseGame();
    menu->GoToMainMenu();
    EXPECT_EQ(float(engine.time.timeScale), 1);
    EXPECT_TRUE(
        tbtest::framesUntil(engine, [&] { return engine.findByPath("Canvas/MainPanel") != nullptr; }));
}

}  // namespace
}  // namespace tb
