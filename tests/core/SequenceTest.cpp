/*
 * Tests coroutine sequences run by components: waits in seconds, per frame and until the end of a
 * frame, and the ways in which a sequence ends. The runner component records marks from inside its
 * sequences, and the tests compare these with frame numbers and with the engine's count of running
 * sequences. The last two tests check the random generator and the noise function on their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/AllocationCounter.h"
#include "platform/core/Engine.h"

namespace {

using namespace tb;

class Runner : public Component {
  public:
    std::vector<int> marks;
    bool flag = false;
    int frames = 0;
    void onFrame() override { ++frames; }

    // Calling this just makes the sequence. Its body runs when startSequence accepts it, so on an
    // inactive object even the first mark is missing.
    Sequence waitSeconds(float s) {
        marks.push_back(0);
        co_await WaitSeconds{s};
        marks.push_back(engine().time.frameCount);
    }
    // Has no end of its own, so it runs until it is stopped or its owner is deactivated or
    // destroyed.
    Sequence everyFrame() {
        for (;;) {
            marks.push_back(engine().time.frameCount);
            co_await NextFrame{};
        }
    }
    // A one-frame flag: raised now, lowered at the end of this frame.
    Sequence lowerAtEndOfFrame() {
        co_await EndOfFrame{};
        flag = false;
    }
    void raise() {
        flag = true;
        startSequence(lowerAtEndOfFrame());
    }
};

class FlagReader : public Component {
  public:
    Runner* runner = nullptr;
    std::vector<bool> seen;
    void onFrame() override { seen.push_back(runner->flag); }
};

struct SequenceTest : ::testing::Test {
    Engine engine;
    // Initialised after the engine, which must already exist to create the object.
    Runner* runner = engine.createObject("R")->addComponent<Runner>();
    void frames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
};

TEST_F(SequenceTest, WaitsScaledSecondsAndAPauseStopsTheClock) {
    runner->startSequence(runner->waitSeconds(0.1f));
    EXPECT_EQ(runner->marks, (std::vector<int>{0}));  // runs at once up to its first wait
    frames(3);
    engine.time.timeScale = 0;
    frames(100);
    EXPECT_EQ(runner->marks.size(), 1u);
    engine.time.timeScale = 1;
    frames(3);
    ASSERT_EQ(runner->marks.size(), 2u);
    // 3 running, 100 paused and 3 more running frames: the frame count goes on during the pause,
    // though the wait does not.
    EXPECT_EQ(runner->marks[1], 106);  // 6 running frames of 1/60 s reach 0.1 s
}

TEST_F(SequenceTest, NextFrameResumesOncePerFrameAndStopAllEndsIt) {
    runner->startSequence(runner->everyFrame());
    frames(3);
    // The 0 is marked at the start, before a frame has run; each of the three frames then adds its
    // own number.
    EXPECT_EQ(runner->marks, (std::vector<int>{0, 1, 2, 3}));
    runner->stopAllSequences();
    frames(2);
    EXPECT_EQ(runner->marks.size(), 4u);
    EXPECT_EQ(engine.runningSequences(), 0);
}

TEST_F(SequenceTest, DeactivationEndsSequencesAndInactiveObjectsStartNone) {
    runner->startSequence(runner->everyFrame());
    runner->gameObject().setActive(false);
    frames(2);
    EXPECT_EQ(runner->marks, (std::vector<int>{0}));
    EXPECT_EQ(engine.runningSequences(), 0);
    runner->startSequence(runner->everyFrame());
    // Still the single mark from before the deactivation, so the second sequence never ran.
    EXPECT_EQ(runner->marks, (std::vector<int>{0}));
}

TEST_F(SequenceTest, DestroyingTheOwnerEndsItsSequencesWithoutLeaks) {
    runner->startSequence(runner->waitSeconds(5));
    runner->startSequence(runner->everyFrame());
    engine.destroy(&runner->gameObject());
    frames(2);
    EXPECT_EQ(engine.runningSequences(), 0);
}

TEST_F(SequenceTest, ASequenceStartedAgainAfterItsLastRunEndedAllocatesNothing) {
    // A first run outside the counted section gets the one-time allocations out of the way.
    runner->startSequence(runner->waitSeconds(0.05f));
    frames(5);
    ASSERT_EQ(engine.runningSequences(), 0);
    // Keeps growth of the marks vector out of the allocation count.
    runner->marks.reserve(64);
    tbtest::AllocationCount count;
    for (int i = 0; i < 10; ++i) {
        runner->startSequence(runner->waitSeconds(0.05f));
        frames(5);
    }
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    // Eleven runs, the first one included, leave two marks each.
    EXPECT_EQ(runner->marks.size(), 22u) << "every run went through both of its marks";
    // Two at once take two frames, and both run to their ends.
    runner->startSequence(runner->waitSeconds(0.05f));
    runner->startSequence(runner->waitSeconds(0.1f));
    // The longer wait needs about 6 frames of 1/60 s, so 10 are enough for both sequences.
    frames(10);
    EXPECT_EQ(runner->marks.size(), 26u);
    EXPECT_EQ(engine.runningSequences(), 0);
}

TEST_F(SequenceTest, OneFrameFlagIsSeenInItsFrameAndLoweredAtItsEnd) {
    auto* reader = engine.createObject("Reader")->addComponent<FlagReader>();
    reader->runner = runner;
    frames(1);
    runner->raise();  // as a touch event does before the frame steps
    EXPECT_TRUE(runner->flag);
    frames(1);  // the reader sees nothing: the flag fell at the end of the frame it was raised in
    EXPECT_FALSE(runner->flag);

    struct Raiser : Component {
        Runner* r;
        void onFrame() override {
            // Two frames have already run, so the three below are numbers 3 to 5 and the flag is
            // raised in the middle one.
            if (engine().time.frameCount == 4) r->raise();
        }
    };
    auto* raiser = engine.createObject("Raiser")->addComponent<Raiser>();
    raiser->r = runner;
    reader->seen.clear();
    frames(3);  // raised in frame 4 by a component stepping after the reader: the reader never sees it
    EXPECT_EQ(reader->seen, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(runner->flag);
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        float va = a.value();
        EXPECT_EQ(va, b.value());
        differs |= va != c.value();
        EXPECT_GE(va, 0.0f);
        EXPECT_LE(va, 1.0f);
        int r = a.range(1, 4);
        // Draws from b as well, so that both generators stay in step for the next comparison.
        b.range(1, 4);
        EXPECT_GE(r, 1);
        EXPECT_LT(r, 4);
    }
    EXPECT_TRUE(differs);
    // The upper bound is exclusive, yet an empty range gives its bound back.
    EXPECT_EQ(a.range(5, 5), 5);
}

TEST(Noise, StaysAboutZeroToOneAndIsContinuous) {
    float prev = perlinNoise(0.3f, 0);
    for (int i = 1; i < 2000; ++i) {
        // Steps of 0.01 up to 19.99 pass through many lattice cells, so a jump at a cell border
        // would break the 0.05 limit.
        float n = perlinNoise(0.3f, i * 0.01f);
        EXPECT_GE(n, 0.0f);
        EXPECT_LE(n, 1.0f);
        EXPECT_LT(std::abs(n - prev), 0.05f);
        prev = n;
    }
}

}  // namespace
