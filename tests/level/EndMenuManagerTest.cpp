/*
 * Plays levels through the game's own scenes and checks the menu shown after winning or losing:
 * its panels, saving, coins, late buttons, and the scene each action leads to. A test enters a
 * level, opens a panel through LevelCompleted or LevelFailed, lets game time pass, then calls an
 * action and waits for the load if one is due. The level's GameManager is replaced with each level
 * scene while the menu lives on, so the tests also check that the menu points at the new one.
 * Saving is detected by deleting both save files and seeing whether they come back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "input/UIButton.h"
#include "level/FlowFixture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchInput.h"
#include "player/PlayerController.h"

namespace tbtest {
namespace {

using namespace tb;
namespace fs = std::filesystem;

// Adds the save-file and coin checks to the flow fixture, which supplies the engine, the menu and
// the loader.
class EndMenuTest : public FlowFixture {
  protected:
    // Scene 0, then level 1 (build index 2) the game's way.
    void playLevel(int buildIndex = 2) {
        startGame();
        enter(buildIndex);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(menu->gameManager.get(), GameManager::instance(*engine).get());
    }
    // Both save files written since the last call.
    bool savedSinceLastLook() {
        // Deleting the files makes every call start afresh. Tests also call it just before an
        // action, ignoring the result, to clear away earlier saves.
        bool both = fs::exists(progressFile()) && fs::exists(settingsFile());
        fs::remove(progressFile());
        fs::remove(settingsFile());
        return both;
    }
    std::string coinsShown() const { return menu->coinTexts.at(0)->text; }
    int storedCoins() { return prefs().getInt("Coin"); }
};

// Phone screens in pixels: 16:9, 19.5:9 and 4:3, each at a small and a large size.
struct ScreenSize {
    int width, height;
} const kPhoneScreens[] = {{1280, 720}, {1920, 1080}, {1560, 720}, {2340, 1080}, {1024, 768}, {2048, 1536}};

// The comparisons are strict, so rectangles that only share an edge do not overlap: one ending at
// x = 100 and one starting there are apart.
bool overlap(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Continue, retry and main menu: the look thumb lives on the right, so every button of the failed
// panel sits left of the look-pad, and a look drag that began there never presses one.
TEST_F(EndMenuTest, TheFailedPanelsButtonsLieClearOfTheLookPadAndALookDragNeverPressesOne) {
    playLevel();
    GameObject* pad = engine->findByPath("Player/Canvas/InputPanel/LookPad");
    ASSERT_NE(pad, nullptr);
    auto& touches = engine->system<TouchInput>();
    // Runs on across all the loops, so every drag has a finger id of its own and none continues an
    // earlier touch.
    int id = 0;
    for (const char* name : {"AdButton", "RetryButton", "MainMenuButton"}) {
        SCOPED_TRACE(name);
        GameObject* button =
            engine->findByPath(std::string("EndMenuManager/EndMenuCanvas/LevelFailedPanel/Window/") + name);
        ASSERT_NE(button, nullptr);
        int clicks = 0;
        auto counted = button->getComponent<UIButton>()->OnClick.subscribe(*menu, [&] { ++clicks; });
        for (ScreenSize size : kPhoneScreens) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            // Set before the rectangles are read, since they are in screen pixels and must be
            // those of this size.
            engine->screenWidth = size.width;
            engine->screenHeight = size.height;
            Rect padRect = pad->getComponent<RectTransform>()->screenRect();
            Rect buttonRect = button->getComponent<RectTransform>()->screenRect();
            EXPECT_FALSE(overlap(padRect, buttonRect));
            // The look-pad point nearest the button: a thumb reaching for the view over it.
            vec2 start = glm::clamp(buttonRect.centre(), padRect.min, padRect.max - vec2(1));
            // Clamping moves the button's centre to the closest point of the pad. For a pad from x
            // = 700 to 1280, a centre at x = 640 gives 700. The upper bound is one pixel short of
            // the edge to stay within the pad.
            ASSERT_TRUE(padRect.contains(start));

            // A drag begun while the panel shows, and one begun in play that the panel interrupts;
            // the drag ends once the late buttons are there.
            for (bool panelFirst : {true, false}) {
                SCOPED_TRACE(panelFirst ? "panel shown, then the drag" : "drag, then the panel");
                if (panelFirst) menu->LevelFailed();
                touches.down(++id, start);
                engine->frame(kFrame);
                // In this order the finger is already down on the pad when the panel opens over
                // the game.
                if (!panelFirst) menu->LevelFailed();
                ASSERT_TRUE(failedShown());
                seconds(2.1f);
                // The button has to be live by now, or the missing click would prove nothing.
                ASSERT_TRUE(button->activeInHierarchy());
                // The finger is lifted right over the button, yet no click may follow, because the
                // touch began on the pad.
                touches.move(id, buttonRect.centre());
                engine->frame(kFrame);
                touches.up(id, buttonRect.centre());
                engine->frame(kFrame);
                EXPECT_EQ(clicks, 0);
                EXPECT_TRUE(failedShown());
                // Closes the panel so that the next round starts without one.
                menu->levelFailedPanel->setActive(false);
                engine->frame(kFrame);
            }
        }
    }
}

TEST_F(EndMenuTest, AResultPanelSavesShowsTheCoinsAndRevealsTheLateButtonsTwoSecondsLater) {
    playLevel();
    EXPECT_FALSE(completeShown());
    EXPECT_FALSE(failedShown());
    EXPECT_EQ(lateShown(), 0);
    game().SaveCoins(12);
    // Throws away saves made so far, including any from SaveCoins, so the next look sees only what
    // LevelCompleted wrote.
    savedSinceLastLook();

    menu->LevelCompleted();
    EXPECT_TRUE(savedSinceLastLook());
    EXPECT_TRUE(completeShown());
    EXPECT_FALSE(failedShown());
    EXPECT_EQ(coinsShown(), "12");
    EXPECT_EQ(menu->coinTexts.at(1)->text, "12");
    // The advertisement button is there at once.
    EXPECT_TRUE(engine->findByPath("EndMenuManager/EndMenuCanvas/LevelCompletePanel/Window/AdButton"));
    seconds(1.95f);
    // 1.95 s have passed here and 2.05 s at the next check, which places the reveal close to two
    // seconds.
    EXPECT_EQ(lateShown(), 0);
    seconds(0.1f);
    EXPECT_EQ(lateShown(), 4);
}

TEST_F(EndMenuTest, FailingAgainSavesAgainButTheLateButtonsStillComeTwoSecondsAfterTheFirstFailure) {
    playLevel();
    menu->LevelFailed();
    EXPECT_TRUE(failedShown());
    EXPECT_FALSE(completeShown());
    savedSinceLastLook();
    seconds(1);
    menu->LevelFailed();  // another hit on the dead body
    EXPECT_TRUE(savedSinceLastLook());
    seconds(0.95f);
    // 1 + 0.95 = 1.95 s since the first failure. Had the second one restarted the wait, the
    // buttons would still be missing at 2.05 s, when all four are expected.
    EXPECT_EQ(lateShown(), 0);
    seconds(0.1f);
    EXPECT_EQ(lateShown(), 4);
}

TEST_F(EndMenuTest, ContinuingWithoutAnAdvertKeepsThePanelAndCancelsTheReveal) {
    playLevel();
    noAdverts();
    menu->LevelFailed();
    seconds(1);
    // Stops game time as a pause would, so the check below shows that continuing sets it running
    // again.
    engine->time.timeScale = 0;
    savedSinceLastLook();
    menu->ContinueWithLife();
    EXPECT_TRUE(savedSinceLastLook());
    EXPECT_EQ(float(engine->time.timeScale), 1.0f);
    EXPECT_TRUE(failedShown());
    // One second had passed before continuing, so an uncancelled reveal would come well within
    // these three.
    seconds(3);
    EXPECT_EQ(lateShown(), 0);
    EXPECT_TRUE(failedShown());
}

TEST_F(EndMenuTest, ContinuingWithAnAdvertPutsInANewPlayerAndKeepsRevealedButtons) {
    playLevel();
    GameObject* dead = game().Player.get();
    ASSERT_NE(dead, nullptr);
    dead->getComponent<PlayerController>()->TakeDamage(1000, vec3(0));
    EXPECT_TRUE(failedShown());
    // Lets the late buttons appear first, so that the rest can show that continuing does not hide
    // them.
    seconds(2.1f);
    ASSERT_EQ(lateShown(), 4);

    menu->ContinueWithLife();
    EXPECT_FALSE(failedShown());
    EXPECT_FALSE(completeShown());
    GameObject* fresh = game().Player.get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, dead);
    // The old player is switched off rather than destroyed at this point, so its pointer can still
    // be read.
    EXPECT_FALSE(dead->activeSelf());
    EXPECT_FALSE(fresh->getComponent<PlayerController>()->died);
    EXPECT_EQ(lateShown(), 4);

    // Dying again in the same scene: the buttons are there as soon as the panel opens.
    seconds(0.5f);
    fresh->getComponent<PlayerController>()->TakeDamage(1000, vec3(0));
    EXPECT_TRUE(failedShown());
    // Checked without letting any time pass: a second wait of two seconds would leave none
    // showing.
    EXPECT_EQ(lateShown(), 4);
}

TEST_F(EndMenuTest, DoubleRewardAddsTheLevelsCoinsAgainOnlyForAnAdvertThenGoesToTheMainMenu) {
    struct Case {
        bool advert;
        int levelCoins, storedGain;
    };
    // The level earns 7 coins. With an advert they are added once more, 7 + 7 = 14, and without
    // one they stay 7, in the level and in the store alike.
    for (Case c : {Case{true, 14, 14}, Case{false, 7, 7}}) {
        SCOPED_TRACE(c.advert);
        playLevel();
        if (!c.advert) noAdverts();
        // The store is compared by its gain, so coins already in it do not matter.
        const int before = storedCoins();
        game().SaveCoins(7);
        menu->LevelCompleted();
        // Leaves the reveal halfway, so that a timer is still pending when the scene changes.
        seconds(1);
        GameManager* level = &game();
        menu->GetDoubleReward();
        // Read before waiting for the load, while this level's manager is still in place.
        EXPECT_EQ(level->currentCoinAmount, c.levelCoins);
        EXPECT_EQ(storedCoins(), before + c.storedGain);
        EXPECT_FALSE(completeShown());
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(activeScene(), 0);
        EXPECT_EQ(lateShown(), 0);  // the waiting reveal was stopped
    }
}

TEST_F(EndMenuTest, LeavingActionsSaveHideAndLoadTheirScene) {
    struct Case {
        const char* action;
        // A pointer to the menu's method lets one loop run every action, and lets the checks below
        // ask which one it was.
        void (EndMenuManager::*press)();
        int from, to;  // build indices; `to` == `from` with no load from the last level
    };
    const Case cases[] = {
        {"main menu", &EndMenuManager::GoToMainMenu, 2, 0},
        {"next level", &EndMenuManager::GoToNextLevel, 2, 3},
        {"next level from level 3", &EndMenuManager::GoToNextLevel, 4, 5},
        // Level 6 is the last level; the build list goes on with the physics demo, no level.
        {"next level from the last level", &EndMenuManager::GoToNextLevel, 7, 7},
        {"retry", &EndMenuManager::Retry, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        playLevel(c.from);
        GameManager* level = &game();
        menu->LevelCompleted();
        seconds(2.1f);
        // An unusual speed, so that the check for 1 after going to the main menu cannot pass by
        // chance.
        engine->time.timeScale = 0.5f;
        savedSinceLastLook();
        const auto loadBefore = loading->loadScene;
        EndMenuManager& pressed = *menu;
        (pressed.*c.press)();
        EXPECT_TRUE(savedSinceLastLook());
        EXPECT_FALSE(completeShown());
        EXPECT_FALSE(failedShown());
        if (c.press == &EndMenuManager::GoToMainMenu) {
            EXPECT_EQ(float(engine->time.timeScale), 1.0f);
        }
        // Equal scenes alone do not mean that nothing loads: retry goes from 3 to 3 through a real
        // load. Only next level from the last one stays put.
        if (c.from == c.to && c.press == &EndMenuManager::GoToNextLevel) {
            seconds(0.5f);
            EXPECT_EQ(loading->loadScene, loadBefore);  // nothing was asked of the loader
            EXPECT_EQ(activeScene(), c.from);
            // The same manager is still there, so the level was not quietly loaded again.
            EXPECT_EQ(GameManager::instance(*engine).get(), level);
            continue;
        }
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(activeScene(), c.to);
        if (c.to >= 2) {
            // Scene numbers cannot show that a retry reloaded, as both are 3, but a new manager
            // can. The old pointer is only compared, never followed.
            EXPECT_NE(GameManager::instance(*engine).get(), level);
            EXPECT_EQ(menu->gameManager.get(), GameManager::instance(*engine).get());
            EXPECT_EQ(lateShown(), 0);
        }
    }
}

TEST_F(EndMenuTest, EnteringEitherMenuSceneHidesAPanelLeftOpen) {
    for (int menuScene : {0, 1}) {
        SCOPED_TRACE(menuScene);
        playLevel();
        menu->LevelFailed();
        // Goes straight to the loader instead of through a menu action, so it must be entering the
        // scene that hides the panel.
        loading->LoadScene(menuScene);
        ASSERT_TRUE(waitForLoad());
        EXPECT_FALSE(failedShown());
        EXPECT_FALSE(completeShown());
    }
}

TEST_F(EndMenuTest, OneMadeByItsAccessorRunsEveryActionQuietlyWithoutPanels) {
    // This test does without playLevel, so it sets the fixture's menu and loading pointers itself,
    // further down.
    newRun();
    engine->scenes.loadScene(2);
    engine->frame(kFrame);
    // The accessor makes the menu when the scenes have brought none, and such a menu has no panels
    // or buttons to show.
    menu = EndMenuManager::endMenuManager(*engine);
    EXPECT_EQ(menu->gameObject().name, "EndMenuManager");
    GameManager* first = GameManager::instance(*engine).get();
    first->SaveCoins(4);
    menu->LevelFailed();
    EXPECT_EQ(menu->gameManager.get(), first);  // the level it was made in
    menu->GetDoubleReward();
    // The level's 4 coins are added again, 4 + 4 = 8, so the reward works without a panel on
    // screen.
    EXPECT_EQ(first->currentCoinAmount, 8);
    loading = LoadingManager::instance(*engine).get();
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(activeScene(), 0);
    engine->scenes.loadScene(2);
    engine->frame(kFrame);
    // The actions run once more in a newly loaded level, where the menu must have let go of the
    // first level's manager.
    menu->LevelFailed();
    menu->ContinueWithLife();
    menu->LevelCompleted();
    // Runs past the two-second reveal, which must cope with having no buttons to show.
    seconds(2.1f);
    menu->GoToNextLevel();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(activeScene(), 3);
    EXPECT_EQ(menu->gameManager.get(), GameManager::instance(*engine).get());
    // Quiet means that not one message was logged during the whole run.
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace tbtest
