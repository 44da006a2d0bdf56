/*
 * Tests scene loading with a scripted scene whose reading thread advances one step at a time, as
 * the test permits. The test raises a shared counter, the reader reports its progress and waits
 * for the next permit, and engine frames carry that progress to the load operation and finally
 * switch scenes. This makes progress values, failures, replaced loads and shutdown repeatable
 * without real files. The fixture starts with the first scene already loaded, so each test can
 * tell whether the running scene was kept or replaced.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/FramesUntil.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {

using namespace tb;
using tbtest::framesUntil;

// What the test lets a scripted reader do, and what it has done.
struct Script {
    // Atomic because the test thread raises it while the reader polls it from its own thread.
    std::atomic<int> allowed{0};  // steps the reader may take
    std::atomic<int> taken{0};    // steps it has taken
    std::atomic<bool> sawCancel{false};
    int stepsTotal = 2;  // steps that report progress
    // The failure flags are plain because the tests set them before starting the load that reads
    // them.
    bool failReading = false;
    bool failBuilding = false;
    std::atomic<std::thread::id> readerThread;
    int instantiated = 0;

    // Meant for a moment when no reader is at work, as it takes back the permits and clears what
    // the last load recorded.
    void reset() {
        allowed = 0;
        taken = 0;
        sawCancel = false;
        failReading = failBuilding = false;
        instantiated = 0;
    }

    // When this returns normally, the progress of step n has been stored too, because the reader
    // writes the fraction before it raises taken. The time limit turns a stuck reader into a
    // failed assertion.
    void waitTaken(int n) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (taken.load() < n && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        ASSERT_EQ(taken.load(), n) << "the reader did not get there";
    }
};

// Reads in steps the test releases one by one; each step is half of the work.
class ScriptedScene : public SceneContent {
  public:
    ScriptedScene(Script& s, std::string name) : s_(s), name_(std::move(name)) {}
    // With two steps the reader reports 1/3 and then 2/3. A third permit lets the loop end, after
    // which reading either throws or reports 1.
    void read(LoadProgress& progress) override {
        s_.readerThread = std::this_thread::get_id();
        // The last step only finishes.
        for (int step = 1; step <= s_.stepsTotal + 1; ++step) {
            while (s_.allowed.load() < step) {
                // Cancellation is noticed just while waiting for a permit; a reader with enough
                // permits runs through to the end.
                if (progress.cancelled.load()) {
                    s_.sawCancel = true;
                    return;
                }
                std::this_thread::yield();
            }
            if (step > s_.stepsTotal) break;
            progress.fraction.store(float(step) / float(s_.stepsTotal + 1));
            s_.taken = step;
        }
        if (s_.failReading) throw std::runtime_error("scenes/" + name_ + ".json: cannot read file");
        progress.fraction.store(1);
    }
    void instantiate(Engine& engine) override {
        ++s_.instantiated;
        // Created before the possible throw, so a failed build leaves an object behind that the
        // engine has to remove.
        engine.createObject(name_ + "Object");
        if (s_.failBuilding) throw std::runtime_error("scenes/" + name_ + ".json: /objects/1: bad object");
    }

  private:
    Script& s_;
    std::string name_;
};

class SceneLoading : public ::testing::Test {
  protected:
    // Declared before the engine and so destroyed after it: a reader still running while the
    // engine shuts down holds a reference to this script.
    Script script;
    Engine engine;
    std::vector<std::string> logged;

    void SetUp() override {
        logSink(engine).write = [this](const std::string& line) { logged.push_back(line); };
        engine.scenes.buildList = {"scenes/first.json", "scenes/second.json"};
        engine.scenes.prepare = [this](const std::string& path) -> std::unique_ptr<SceneContent> {
            return std::make_unique<ScriptedScene>(script, path == "scenes/first.json" ? "First" : "Second");
        };
        // The synchronous load gives the test no chance to release steps along the way, so all are
        // permitted in advance and withdrawn by the reset below.
        script.allowed = 99;
        engine.scenes.loadScene(0);
        script.reset();
        ASSERT_NE(engine.findByName("FirstObject"), nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1 / 60.0f);
    }
};

TEST_F(SceneLoading, ProgressFollowsTheReaderHoldsAtNinetyAndSwitchesOnlyWhenAllowed) {
    auto op = engine.scenes.loadSceneAsync(1);
    op->allowSceneActivation = false;
    frames(1);
    EXPECT_EQ(op->progress, 0);
    script.allowed = 1;
    script.waitTaken(1);
    frames(1);
    // The reader's fraction is scaled to the 0.9 that loading may reach before activation: 1/3
    // shows as 0.3 and 2/3 as 0.6.
    EXPECT_FLOAT_EQ(op->progress, 0.9f / 3);
    script.allowed = 2;
    script.waitTaken(2);
    frames(1);
    EXPECT_FLOAT_EQ(op->progress, 0.9f * 2 / 3);
    script.allowed = 3;
    // The finishing step does not raise taken, so the test runs frames until the progress itself
    // arrives.
    ASSERT_TRUE(framesUntil(engine, [&] { return op->progress >= 0.9f; }));
    EXPECT_EQ(op->progress, 0.9f);
    EXPECT_NE(script.readerThread, std::this_thread::get_id());

    frames(5);
    EXPECT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(script.instantiated, 0);
    EXPECT_NE(engine.findByName("FirstObject"), nullptr);
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 0);

    op->allowSceneActivation = true;
    // Allowing activation does not switch at once; the next frame does.
    frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->progress, 1);
    EXPECT_TRUE(op->error.empty());
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 1);
    EXPECT_EQ(engine.findByName("FirstObject"), nullptr);
    EXPECT_NE(engine.findByName("SecondObject"), nullptr);
}

TEST_F(SceneLoading, ALoadSwitchesInFramesAtTimeScaleZero) {
    engine.time.timeScale = 0;
    auto op = engine.scenes.loadSceneAsync(1);
    script.allowed = 99;
    // Loading advances with frames, not game time, so it completes although the clock stays at
    // zero.
    ASSERT_TRUE(framesUntil(engine, [&] { return op->isDone; }));
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 1);
    EXPECT_EQ(engine.time.time, 0);
}

TEST_F(SceneLoading, AFailedLoadNamesTheFileAndLeavesTheRunningScene) {
    struct Case {
        const char* name;
        bool failReading, failBuilding;
        const char* expected;
    };
    for (Case c : {Case{"reading", true, false, "scenes/Second.json: cannot read file"},
                   Case{"building", false, true, "scenes/Second.json: /objects/1: bad object"}}) {
        SCOPED_TRACE(c.name);
        script.failReading = c.failReading;
        script.failBuilding = c.failBuilding;
        int changes = 0;
        int sub = engine.scenes.activeSceneChanged.add([&](const std::pair<Scene, Scene>&) { ++changes; });
        auto op = engine.scenes.loadSceneAsync(1);
        script.allowed = 99;
        ASSERT_TRUE(framesUntil(engine, [&] { return op->isDone; }));
        EXPECT_EQ(op->error, c.expected);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.expected), std::string::npos) << logged[0];
        logged.clear();
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(engine.scenes.activeScene().buildIndex, 0);
        EXPECT_NE(engine.findByName("FirstObject"), nullptr);
        frames(1);
        EXPECT_EQ(engine.findByName("SecondObject"), nullptr);  // the half-built scene is gone
        // The handler refers to a counter local to this pass of the loop, so it must go before the
        // pass ends.
        engine.scenes.activeSceneChanged.remove(sub);
        script.reset();
    }
    // The synchronous load throws and keeps the scene in the same way.
    script.failBuilding = true;
    script.allowed = 99;
    EXPECT_THROW(engine.scenes.loadScene(1), std::runtime_error);
    EXPECT_NE(engine.findByName("FirstObject"), nullptr);
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 0);
}

TEST_F(SceneLoading, ANewRequestReplacesTheRunningOneWhoseReaderIsStopped) {
    auto first = engine.scenes.loadSceneAsync(1);
    frames(1);
    auto second = engine.scenes.loadSceneAsync(0);
    // The first reader has no permits and can leave its loop through cancellation alone. Raising
    // allowed before this wait could let it finish without ever seeing the request.
    EXPECT_TRUE(framesUntil(engine, [&] { return script.sawCancel.load(); }));
    script.allowed = 99;
    ASSERT_TRUE(framesUntil(engine, [&] { return second->isDone; }));
    frames(3);
    EXPECT_FALSE(first->isDone);
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 0);
}

// The script lives outside the inner block so that it outlasts the engine. The checks follow the
// block without waiting, so the reader must have stopped by the time the engine's destructor
// returns.
TEST(SceneLoadingShutdown, AnEngineGoneMidLoadStopsItsReader) {
    Script script;
    {
        Engine engine;
        engine.scenes.buildList = {"scenes/first.json"};
        engine.scenes.prepare = [&](const std::string&) -> std::unique_ptr<SceneContent> {
            return std::make_unique<ScriptedScene>(script, "First");
        };
        engine.scenes.loadSceneAsync(0);
        engine.frame(1 / 60.0f);
    }
    EXPECT_TRUE(script.sawCancel);
    EXPECT_EQ(script.instantiated, 0);
}

TEST_F(SceneLoading, WaitingLoadsTakeTheSameFramesWhateverTheReadersSpeed) {
    engine.scenes.waitForLoads = true;
    auto op = engine.scenes.loadSceneAsync(1);
    op->allowSceneActivation = false;
    // The permits have to come from another thread, because the frame below blocks this one until
    // the reader is done.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        script.allowed = 99;
    });
    frames(1);  // waits for the reader
    release.join();
    EXPECT_EQ(op->progress, 0.9f);
    op->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(op->isDone);
}

}  // namespace
