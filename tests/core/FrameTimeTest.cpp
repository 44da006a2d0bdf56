/*
 * Runs whole engine frames and compares the physics ticks and the clocks with what the frame
 * lengths should add up to. A counting system, requested before the first frame so that it misses
 * no tick, receives the physics steps. Cases that vary an input build a fresh engine each time, so
 * no leftover time carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Engine.h"

namespace {

using namespace tb;

struct TickCounter : EngineSystem {
    explicit TickCounter(Engine&) {}
    int ticks = 0;
    void physicsTick(float) override { ++ticks; }
};

TEST(FrameTime, EverySecondOfGameTimeGivesFiftyTicksAtTheCommonFrameRates) {
    for (int hz : {30, 60, 120, 144}) {
        SCOPED_TRACE(hz);
        Engine engine;
        auto& counter = engine.system<TickCounter>();
        for (int second = 1; second <= 6; ++second) {
            // At 144 Hz a tick falls due every 2.88 frames and 1/144 is not exact in binary, so
            // checking after each second shows a tick lost or gained by rounding.
            for (int f = 0; f < hz; ++f) engine.frame(1.0f / float(hz));
            ASSERT_EQ(counter.ticks, second * 50) << "after " << second << " s";
        }
    }
}

TEST(FrameTime, AHalvedTimeScaleGivesHalfTheTicks) {
    Engine engine;
    auto& counter = engine.system<TickCounter>();
    engine.time.timeScale = 0.5f;
    // 576 frames of 1/144 s are 4 s of real time, hence 2 s of game time and 100 ticks.
    for (int f = 0; f < 144 * 4; ++f) engine.frame(1.0f / 144);
    EXPECT_EQ(counter.ticks, 100);
}

TEST(FrameTime, TimeScaleWritesStayBetweenZeroAndTheMaximum) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float written, read;
    } cases[] = {
        {0.5f, 0.5f}, {-1, 0}, {-1e30f, 0}, {-inf, 0}, {1e30f, Time::Scale::max}, {inf, Time::Scale::max},
        {nan, 0.25f}};  // NaN keeps the scale it had
    for (auto c : cases) {
        SCOPED_TRACE(c.written);
        Engine engine;
        // None of the other cases expects 0.25, so a write that was simply ignored would fail
        // them.
        engine.time.timeScale = 0.25f;
        engine.time.timeScale = c.written;
        EXPECT_EQ(float(engine.time.timeScale), c.read);
    }
}

TEST(FrameTime, ANegativeTimeScaleNeverRunsTheClockBackwards) {
    Engine engine;
    auto& counter = engine.system<TickCounter>();
    engine.frame(0.1f);
    double before = engine.time.time;
    engine.time.timeScale = -1e30f;
    for (int i = 0; i < 10; ++i) engine.frame(0.1f);
    EXPECT_EQ(engine.time.time, before);
    // All five ticks come from the first 0.1 s frame, at 0.02 s each.
    EXPECT_EQ(counter.ticks, 5);
}

TEST(FrameTime, FrameTimesThatAreNotFiniteOrNegativePassNoTimeAndHugeOnesAreCapped) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float dt;
        double passes;
    } cases[] = {
        {nan, 0}, {inf, 0}, {-inf, 0}, {-0.5f, 0}, {9.3e9f, Time::maxFrameTime}, {1e38f, Time::maxFrameTime}};
    for (auto c : cases) {
        SCOPED_TRACE(c.dt);
        Engine engine;
        auto& counter = engine.system<TickCounter>();
        // Clamped to the maximum scale, this makes a capped frame ask for as much game time as it
        // can.
        engine.time.timeScale = 1e30f;
        engine.frame(c.dt);
        EXPECT_EQ(engine.time.unscaledTime, c.passes);
        EXPECT_EQ(engine.time.unscaledDeltaTime, float(c.passes));
        EXPECT_TRUE(std::isfinite(engine.time.time));
        EXPECT_LE(counter.ticks, Time::maxPhysicsStepsPerFrame);
        // The spiral-of-death guard drops what it could not step: one more frame at most one tick late.
        engine.time.timeScale = 1;
        engine.frame(0.01f);
        EXPECT_LE(counter.ticks, Time::maxPhysicsStepsPerFrame + 1);
    }
}

}  // namespace
