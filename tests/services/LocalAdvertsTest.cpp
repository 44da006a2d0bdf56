/*
 * Runs the local advert service inside the real game, first alone for its readiness rules and then
 * through the menu it is meant to cover. The tests advance the engine by fixed steps of 1/60 s, so
 * an advert's span is measured in frames run and not by the clock. Taps go in through the touch
 * input as a player's would, and whether they got through is read from the active scene's build
 * index.
 */
#include <gtest/gtest.h>

#include "core/FramesUntil.h"
#include "level/LoadingManager.h"
#include "platform/services/AdvertService.h"
#include "platform/services/LocalAdverts.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchInput.h"
#include "progress/SaveFixture.h"

namespace tb {
namespace {

class LocalAdvertsTest : public tbtest::SaveFixture {
  protected:
    void frames(float seconds) {
        // The half rounds to the nearest frame: 0.1 s is int(6.5) = 6 frames.
        for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) engine->frame(1 / 60.0f);
    }
    // Taps the main menu's play button and then the first level's, which loads the first level,
    // and lets a load it started finish (it is read on the loader thread, which takes its own time).
    void tapPlay() {
        for (const char* button : {"Canvas/MainPanel/PlayButton", "Canvas/LevelSelect/Level1Button"}) {
            vec2 at = engine->findByPath(button)->getComponent<RectTransform>()->centre();
            engine->system<TouchInput>().down(0, at);
            // A frame runs between press and release, so the interface sees the touch held before
            // it ends.
            engine->frame(1 / 60.0f);
            engine->system<TouchInput>().up(0, at);
            frames(0.1f);
        }
        LoadingManager* loading = LoadingManager::instance(*engine).get();
        // A null loadScene means the taps started no load, which is the expected outcome under the
        // overlay, so it counts as finished.
        ASSERT_TRUE(
            tbtest::framesUntil(*engine, [&] { return !loading->loadScene || loading->loadScene->isDone; }));
    }
};

TEST_F(LocalAdvertsTest, InitialiseDecidesReadinessAndOnlyTestModeHasAnythingToShow) {
    newRun();
    struct Case {
        const char* gameId;
        bool testMode, initialized, ready;
    };
    // Test mode is ready with or without a game id. Live mode needs an id to be initialised, and
    // even then has nothing to show.
    for (Case c : {Case{"tetherblade", true, true, true}, Case{"", true, true, true},
                   Case{"tetherblade", false, true, false}, Case{"", false, false, false}}) {
        SCOPED_TRACE(std::string(c.gameId) + (c.testMode ? " test" : " live"));
        LocalAdverts ads(*engine);
        EXPECT_FALSE(ads.isReady("rewardedVideo")) << "before initialise";
        ads.initialize(c.gameId, c.testMode);
        EXPECT_EQ(ads.isInitialized(), c.initialized);
        EXPECT_EQ(ads.isReady("rewardedVideo"), c.ready);
        EXPECT_FALSE(ads.isReady("")) << "a placement has a name";
        ads.show("rewardedVideo");
        EXPECT_EQ(ads.showing() != nullptr, c.ready);
        // Lets a shown advert run out before ads is destroyed at the end of this pass and the next
        // case begins.
        frames(LocalAdverts::kShowSeconds + 0.1f);
    }
}

TEST_F(LocalAdvertsTest, TheTestPlaceholderCoversTheGameForItsSpanInRealTimeAcrossSceneLoads) {
    start();
    AdvertService& ads = adverts(*engine);
    ASSERT_TRUE(ads.isReady("rewardedVideo"));
    ads.show("rewardedVideo");
    auto* local = dynamic_cast<LocalAdverts*>(&ads);
    ASSERT_NE(local, nullptr);
    GameObject* overlay = local->showing();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->transform().find("Title")->getComponent<Text>()->text, "Rewarded ad (test)");

    // The paused game does not hold it up, and the touches it takes never reach the menu below.
    engine->time.timeScale = 0;
    tapPlay();
    EXPECT_EQ(engine->scenes.activeScene().buildIndex, 0);
    engine->scenes.loadScene(0);
    // The taps have used 2 * (1 + 6) = 14 frames, about 0.23 s, so roughly 0.27 s of the span is
    // left after this and the 0.6 s below runs past its end.
    frames(LocalAdverts::kShowSeconds - 0.5f);
    EXPECT_EQ(local->showing(), overlay) << "still up after a scene load";
    EXPECT_FALSE(ads.isReady("rewardedVideo"));
    frames(0.6f);
    EXPECT_EQ(local->showing(), nullptr);
    EXPECT_TRUE(ads.isReady("rewardedVideo"));
    // The same taps as before, now with the overlay gone, so the difference in scene is down to
    // the overlay alone; the time scale is still 0.
    tapPlay();
    EXPECT_EQ(engine->scenes.activeScene().buildIndex, 2) << "the menu takes touches again";
}

}  // namespace
}  // namespace tb
