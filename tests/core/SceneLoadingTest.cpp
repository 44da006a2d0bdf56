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
    std::atomic<int> allowed{0};  // steps the reader may take
    std::atomic<int> taken{0};    // steps it has taken
    std::atomic<bool> sawCancel{false};
    std::atomic<int> destroyed{0};  // contents let go of
    int stepsTotal = 2;             // steps that report progress
    // The failure flags are plain because the tests set them before starting the load that reads
    // them.
    bool failReading = false;
    bool failBuilding = false;
    std::atomic<std::thread::id> readerThread;
    int instantiated = 0;

    void reset() {
        allowed = 0;
        taken = 0;
        sawCancel = false;
        destroyed = 0;
        failReading = failBuilding = false;
        instantiated = 0;
    }
};

// Reads in steps the test releases one by one; each step is half of the work. Waiting for a step
// counts as reading, so a slice spends its budget on it.
class ScriptedScene : public SceneContent {
  public:
    ScriptedScene(Script& s, std::string name) : s_(s), name_(std::move(name)) {}
    ~ScriptedScene() override { ++s_.destroyed; }
    bool readSlice(LoadProgress& progress, Clock::time_point deadline) override {
        s_.readerThread = std::this_thread::get_id();
        // The last step only finishes.
        for (; next_ <= s_.stepsTotal + 1; ++next_) {
            while (s_.allowed.load() < next_) {
                if (progress.cancelled.load()) {
                    s_.sawCancel = true;
                    return true;
                }
                if (Clock::now() >= deadline) return false;
                std::this_thread::yield();
            }
            if (next_ > s_.stepsTotal) break;
            progress.fraction.store(float(next_) / float(s_.stepsTotal + 1));
            s_.taken = next_;
        }
        if (s_.failReading) throw std::runtime_error("scenes/" + name_ + ".json: cannot read file");
        progress.fraction.store(1);
        read_ = true;
        return true;
    }
    void instantiate(Engine& engine) override {
        EXPECT_TRUE(read_) << name_ << " is built before its reading is done";
        ++s_.instantiated;
        engine.createObject(name_ + "Object");
        if (s_.failBuilding) throw std::runtime_error("scenes/" + name_ + ".json: /objects/1: bad object");
    }

  private:
    Script& s_;
    std::string name_;
    int next_ = 1;  // the step to take next
    bool read_ = false;
};

enum class Reading { Threaded, Sliced };
void PrintTo(Reading r, std::ostream* os) { *os << (r == Reading::Threaded ? "threaded" : "sliced"); }

// Sets an engine's scene manager to read on its loader thread or in slices at frame starts. The
// sliced budget is nothing at all, so every slice does the least it can.
void readBy(Engine& engine, Reading mode) {
    engine.scenes.threadedLoads = mode == Reading::Threaded;
    engine.scenes.sliceBudget = std::chrono::microseconds(0);
}

// Every case runs with both ways of reading: they must not differ in what the game sees.
class SceneLoading : public ::testing::TestWithParam<Reading> {
  protected:
    // Declared before the engine and so destroyed after it: a reader still running while the
    // engine shuts down holds a reference to this script.
    Script script;
    Engine engine;
    std::vector<std::string> logged;

    bool threaded() const { return GetParam() == Reading::Threaded; }
    void SetUp() override {
        readBy(engine, GetParam());
        logSink(engine).write = [this](const std::string& line) { logged.push_back(line); };
        engine.scenes.buildList = {"scenes/first.json", "scenes/second.json"};
        engine.scenes.prepare = [this](const std::string& path) -> std::unique_ptr<SceneContent> {
            return std::make_unique<ScriptedScene>(script, path == "scenes/first.json" ? "First" : "Second");
        };
        script.allowed = 99;
        engine.scenes.loadScene(0);
        script.reset();
        ASSERT_NE(engine.findByName("FirstObject"), nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1 / 60.0f);
    }
};

TEST_P(SceneLoading, ProgressFollowsTheReaderHoldsAtNinetyAndSwitchesOnlyWhenAllowed) {
    auto op = engine.scenes.loadSceneAsync(1);
    op->allowSceneActivation = false;
    frames(1);
    EXPECT_EQ(op->progress, 0);
    script.allowed = 1;
    ASSERT_TRUE(framesUntil(engine, [&] { return script.taken == 1; }));
    frames(1);
    EXPECT_FLOAT_EQ(op->progress, 0.9f / 3);
    script.allowed = 2;
    ASSERT_TRUE(framesUntil(engine, [&] { return script.taken == 2; }));
    frames(1);
    EXPECT_FLOAT_EQ(op->progress, 0.9f * 2 / 3);
    script.allowed = 3;
    ASSERT_TRUE(framesUntil(engine, [&] { return op->progress >= 0.9f; }));
    EXPECT_EQ(op->progress, 0.9f);
    EXPECT_EQ(script.readerThread != std::this_thread::get_id(), threaded());

    frames(5);
    EXPECT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(script.instantiated, 0);
    EXPECT_NE(engine.findByName("FirstObject"), nullptr);
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 0);

    op->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->progress, 1);
    EXPECT_TRUE(op->error.empty());
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 1);
    EXPECT_EQ(engine.findByName("FirstObject"), nullptr);
    EXPECT_NE(engine.findByName("SecondObject"), nullptr);
}

TEST_P(SceneLoading, ALoadSwitchesInFramesAtTimeScaleZero) {
    engine.time.timeScale = 0;
    auto op = engine.scenes.loadSceneAsync(1);
    script.allowed = 99;
    ASSERT_TRUE(framesUntil(engine, [&] { return op->isDone; }));
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 1);
    EXPECT_EQ(engine.time.time, 0);
}

TEST_P(SceneLoading, AFailedLoadNamesTheFileAndLeavesTheRunningScene) {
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

TEST_P(SceneLoading, ANewRequestReplacesTheRunningOneWhoseReaderIsStopped) {
    auto first = engine.scenes.loadSceneAsync(1);
    frames(1);
    auto second = engine.scenes.loadSceneAsync(0);
    // Let go of unread: a reader thread stops at the cancel, a sliced load is simply dropped.
    EXPECT_TRUE(framesUntil(engine, [&] { return script.destroyed == 1; }));
    EXPECT_EQ(script.sawCancel, threaded());
    EXPECT_EQ(script.taken, 0);
    script.allowed = 99;
    ASSERT_TRUE(framesUntil(engine, [&] { return second->isDone; }));
    frames(3);
    EXPECT_FALSE(first->isDone);
    EXPECT_EQ(first->progress, 0);
    EXPECT_EQ(script.instantiated, 1);
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 0);
}

TEST_P(SceneLoading, AnEngineGoneMidLoadStopsItsReaderAndBuildsNothing) {
    script.reset();
    {
        Engine gone;
        readBy(gone, GetParam());
        gone.scenes.buildList = {"scenes/first.json"};
        gone.scenes.prepare = [&](const std::string&) -> std::unique_ptr<SceneContent> {
            return std::make_unique<ScriptedScene>(script, "First");
        };
        gone.scenes.loadSceneAsync(0);
        gone.frame(1 / 60.0f);
    }
    EXPECT_EQ(script.destroyed, 1);
    EXPECT_EQ(script.sawCancel, threaded());
    EXPECT_EQ(script.instantiated, 0);
}

// Requested in frame F, read by F + 1 (0.9), switched in at the start of F + 2 once allowed, in
// either way of reading and however slow the reader is.
TEST_P(SceneLoading, WaitingLoadsTakeTheSameFramesWhateverTheReadersSpeed) {
    engine.scenes.waitForLoads = true;
    auto op = engine.scenes.loadSceneAsync(1);
    op->allowSceneActivation = false;
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        script.allowed = 99;
    });
    frames(1);  // waits for the reader
    release.join();
    EXPECT_EQ(op->progress, 0.9f);
    EXPECT_EQ(script.instantiated, 0);
    op->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(engine.scenes.activeScene().buildIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(Reading, SceneLoading, ::testing::Values(Reading::Threaded, Reading::Sliced),
                         [](const ::testing::TestParamInfo<Reading>& info) {
                             return info.param == Reading::Threaded ? "Threaded" : "Sliced";
                         });

}  // namespace
