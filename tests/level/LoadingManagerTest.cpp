#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "level/FlowFixture.h"
#include "platform/ui/Image.h"

namespace tbtest {
namespace {

using namespace tb;

// Releases a scene's reading in steps, each reporting a fraction, before the real reading runs.
struct Gate {
    // Step i goes ahead once this exceeds i. With two steps, 1 releases the first fraction, 2 the
    // second and 3 the real reading.
    std::atomic<int> allowed{0};
    // Set after the fraction is stored, so whoever sees the new count can rely on the fraction
    // being there.
    std::atomic<int> taken{0};
};

class SteppedScene : public SceneContent {
  public:
    SteppedScene(std::unique_ptr<SceneContent> real, Gate& gate, std::vector<float> steps)
        : real_(std::move(real)), gate_(gate), steps_(std::move(steps)) {}
    bool readSlice(LoadProgress& progress, Clock::time_point deadline) override {
        for (; next_ < steps_.size(); ++next_) {
            if (!released(int(next_) + 1, progress, deadline)) return progress.cancelled.load();
            progress.fraction.store(steps_[next_]);
            gate_.taken = int(next_) + 1;
        }
        if (!released(int(steps_.size()) + 1, progress, deadline)) return progress.cancelled.load();
        return real_->readSlice(progress, deadline);
    }
    void instantiate(Engine& engine) override { real_->instantiate(engine); }

  private:
    // Whether the gate lets step n through before the load is cancelled or the deadline passes.
    bool released(int n, LoadProgress& progress, Clock::time_point deadline) const {
        while (gate_.allowed.load() < n) {
            if (progress.cancelled.load() || Clock::now() >= deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::unique_ptr<SceneContent> real_;
    Gate& gate_;
    std::vector<float> steps_;
    size_t next_ = 0;  // the step to take next
};

class LoadingManagerTest : public FlowFixture {
  protected:
    struct Shown {
        bool screen;
        float bar;
        int scene;
    };
    std::vector<Shown> seen;
    // Takes one sample of the current state; the checks at the end run over the whole sequence, so
    // the order of calls is the order of frames.
    void look() {
        seen.push_back(
            {loading->loadingCanvas->activeSelf(), loading->loadingBar->fillAmount(), activeScene()});
    }
};

TEST_F(LoadingManagerTest, TheBarGoesFromBelowNinetyStraightToFullAndCoversTheSwitch) {
    startGame();
    EXPECT_FALSE(loading->loadingCanvas->activeSelf());
    Gate gate;
    auto real = engine->scenes.prepare;
    engine->scenes.prepare = [&](const std::string& path) -> std::unique_ptr<SceneContent> {
        return std::make_unique<SteppedScene>(real(path), gate, std::vector<float>{0.5f, 0.95f});
    };
    loading->LoadScene(2);
    look();
    for (int step = 1; step <= 2; ++step) {
        engine->frame(kFrame);
        look();
        gate.allowed = step;
        ASSERT_TRUE(framesUntil(
            *engine, [&] { return gate.taken.load() == step; }, 0));
    }
    gate.allowed = 3;
    ASSERT_TRUE(framesUntil(*engine, [&] {
        look();
        return loading->loadScene->isDone;
    }));

    std::vector<float> bars;
    for (const Shown& s : seen)
        if (s.screen && (bars.empty() || bars.back() != s.bar)) bars.push_back(s.bar);
    // The reader's own progress may show too, but the bar only rises and never lands in (0.9, 1).
    ASSERT_GE(bars.size(), 4u);
    EXPECT_EQ(bars[0], 0);
    EXPECT_EQ(bars[1], 0.9f * 0.5f);
    EXPECT_EQ(bars[2], 0.9f * 0.95f);
    EXPECT_EQ(bars.back(), 1);
    EXPECT_LT(bars[bars.size() - 2], 0.9f);
    EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
    // Shown in every frame until the new scene is in, full in the last frame of the old one.
    size_t switched = 0;
    while (switched < seen.size() && seen[switched].scene == 0) ++switched;
    ASSERT_LT(switched, seen.size());
    ASSERT_GT(switched, 0u);
    for (size_t i = 0; i < switched; ++i) EXPECT_TRUE(seen[i].screen) << i;
    EXPECT_EQ(seen[switched - 1].bar, 1);
    EXPECT_FALSE(seen.back().screen);
    EXPECT_EQ(seen.back().scene, 2);
    EXPECT_EQ(LoadingManager::instance(*engine).get(), loading);  // the same manager saw it through
}

// The browser's way: no loader thread, the level's files read a few per frame at frame starts.
// With no budget at all each frame reads one file, so the bar rises over many frames.
TEST_F(LoadingManagerTest, ReadInSlicesTheBarRisesFrameByFrameAndTheLevelStillSwitchesIn) {
    startGame();
    engine->scenes.threadedLoads = false;
    engine->scenes.sliceBudget = std::chrono::microseconds(0);
    loading->LoadScene(2);
    ASSERT_TRUE(framesUntil(*engine, [&] {
        look();
        return loading->loadScene->isDone;
    }));
    ASSERT_TRUE(loading->loadScene->error.empty()) << loading->loadScene->error;
    EXPECT_EQ(activeScene(), 2);

    std::vector<float> reading;  // the bar while the files were being read
    for (const Shown& s : seen)
        if (s.screen && s.bar < 0.9f && (reading.empty() || reading.back() != s.bar))
            reading.push_back(s.bar);
    EXPECT_GE(reading.size(), 5u);
    EXPECT_TRUE(std::is_sorted(reading.begin(), reading.end()));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].bar, 1);  // full in the old scene's last frame
    EXPECT_EQ(seen[seen.size() - 2].scene, 0);
}

TEST_F(LoadingManagerTest, AQuickLoadShowsTheScreenForAFrameAndWorksAtTimeScaleZero) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        startGame();
        engine->time.timeScale = scale;
        const double before = engine->time.time;
        loading->LoadScene(3);
        int framesShown = 0;
        ASSERT_TRUE(framesUntil(*engine, [&] {
            framesShown += loading->loadingCanvas->activeSelf();
            return loading->loadScene->isDone;
        }));
        EXPECT_GE(framesShown, 2);  // the request's frame and the full bar's
        EXPECT_EQ(activeScene(), 3);
        EXPECT_FALSE(loading->loadingCanvas->activeSelf());
        if (scale == 0) {
            EXPECT_EQ(engine->time.time, before);
        }
    }
}

TEST_F(LoadingManagerTest, AFailedLoadOrABadIndexRemovesTheScreenAndKeepsTheScene) {
    startGame();
    engine->scenes.buildList[3] = "scenes/missing.json";
    loading->LoadScene(3);
    ASSERT_TRUE(waitForLoad());
    EXPECT_FALSE(loading->loadingCanvas->activeSelf());
    EXPECT_EQ(activeScene(), 0);
    EXPECT_NE(loading->loadScene->error.find("scenes/missing.json"), std::string::npos);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("scenes/missing.json"), std::string::npos) << logged[0];

    logged.clear();
    for (int index : {-1, 9}) {
        loading->LoadScene(index);
        seconds(0.1f);
        EXPECT_FALSE(loading->loadingCanvas->activeSelf());
        EXPECT_EQ(activeScene(), 0);
    }
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[1].find("no scene at build index 9"), std::string::npos) << logged[1];
}

TEST_F(LoadingManagerTest, OneMadeByItsAccessorLoadsWithoutALoadingScreen) {
    newRun();
    LoadingManager* made = LoadingManager::loadingManager(*engine);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name, "LoadingManager");
    loading = made;
    enter(3);
    enter(0);
    EXPECT_EQ(LoadingManager::instance(*engine).get(), made);  // scene 0's own copy gave way
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace tbtest
