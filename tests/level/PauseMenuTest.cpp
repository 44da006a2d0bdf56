#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "input/PlayerInputs.h"
#include "level/PauseMenuManager.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"

namespace tb {
namespace {

constexpr float kDt = 1 / 60.0f;

// Level 1 (build index 2) as the game loads it, its interface driven by taps, with the saves in
// a folder of the test's own.
class PauseMenuLevel : public ::testing::Test {
  protected:
    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                   ("tb_pause_" + std::to_string(::getpid()) + "_" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine engine;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        installData(engine, defaultDataRoot());
        setPersistentFolder(engine, folder.string());
        engine.scenes.loadScene(2);
        engine.frame(kDt);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    GameObject* ui(const std::string& path) { return engine.findByPath("Player/Canvas/" + path); }
    bool shown(const std::string& path) { return ui(path)->activeInHierarchy(); }
    // A tap on an element of the player's interface, and the frame it is delivered in.
    void tap(const std::string& path) {
        GameObject* go = ui(path);
        ASSERT_NE(go, nullptr) << path;
        vec2 at = go->getComponent<RectTransform>()->centre();
        auto& touches = engine.system<TouchInput>();
        touches.down(7, at);
        touches.up(7, at);
        engine.frame(kDt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
    // Playing: the pause menu hidden, the play interface and touch controls shown, time running.
    void expectPlaying() {
        EXPECT_EQ(float(engine.time.timeScale), 1);
        EXPECT_FALSE(shown("PauseMenu"));
        EXPECT_TRUE(shown("Hud"));
        EXPECT_TRUE(shown("InputPanel"));
    }
    void expectPaused() {
        EXPECT_EQ(float(engine.time.timeScale), 0);
        EXPECT_TRUE(shown("PauseMenu"));
        EXPECT_FALSE(shown("Hud"));
        EXPECT_FALSE(shown("InputPanel"));
    }
};

TEST_F(PauseMenuLevel, PausingStopsTimeAndHidesTheTouchControlsUntilResumed) {
    ASSERT_EQ(PauseMenuManager::pauseMenuManager(),
              engine.findByPath("Player")->getComponent<PauseMenuManager>());
    {
        SCOPED_TRACE("level start: the pause menu, authored visible, is hidden");
        expectPlaying();
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tap("Hud/PauseButton");
        expectPaused();
        double clock = engine.time.time;
        vec3 at = engine.findByPath("Player")->transform().position();
        frames(30);
        EXPECT_EQ(engine.time.time, clock);
        EXPECT_EQ(engine.time.deltaTime, 0);
        EXPECT_EQ(engine.findByPath("Player")->transform().position(), at);

        tap("PauseMenu/ResumeButton");
        expectPlaying();
        frames(3);
        EXPECT_GT(engine.time.time, clock);
    }
}

TEST_F(PauseMenuLevel, SettingsDuringPlayHideTheTouchControlsAndWhilePausedTakeThePauseMenusPlace) {
    {
        SCOPED_TRACE("during play");
        tap("SettingsButton");
        EXPECT_FALSE(shown("InputPanel"));
        EXPECT_TRUE(shown("Hud"));
        EXPECT_EQ(float(engine.time.timeScale), 1);
        tap("SettingsButton");
        expectPlaying();
    }
    {
        SCOPED_TRACE("while paused");
        tap("Hud/PauseButton");
        tap("SettingsButton");
        EXPECT_FALSE(shown("PauseMenu"));
        EXPECT_FALSE(shown("InputPanel"));  // pausing hid them
        EXPECT_EQ(float(engine.time.timeScale), 0);
        tap("SettingsButton");
        expectPaused();
        tap("PauseMenu/ResumeButton");
        expectPlaying();
    }
}

TEST_F(PauseMenuLevel, RestartAndMainMenuLeaveWithTimeRunning) {
    struct Case {
        const char* button;
        int buildIndex;
    } cases[] = {{"PauseMenu/RestartButton", 2}, {"PauseMenu/MainMenuButton", 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        if (engine.scenes.activeScene().buildIndex != 2) {
            engine.scenes.loadScene(2);
            engine.frame(kDt);
        }
        int changes = 0;
        int id = engine.scenes.activeSceneChanged.add([&](const std::pair<Scene, Scene>&) { ++changes; });
        Ref<GameObject> oldPlayer(engine.findByPath("Player"));
        tap("Hud/PauseButton");
        tap(c.button);
        EXPECT_EQ(float(engine.time.timeScale), 1);
        for (int i = 0; i < 120 && changes == 0; ++i) engine.frame(kDt);
        engine.scenes.activeSceneChanged.remove(id);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(engine.scenes.activeScene().buildIndex, c.buildIndex);
        EXPECT_FALSE(oldPlayer);
        EXPECT_EQ(float(engine.time.timeScale), 1);
        frames(2);
        EXPECT_GT(engine.time.deltaTime, 0);
    }
}

}  // namespace
}  // namespace tb
