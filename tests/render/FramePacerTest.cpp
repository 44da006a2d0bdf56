#include "platform/render/FramePacer.h"

#include <gtest/gtest.h>

namespace {

using tb::FramePacer;
using namespace std::chrono_literals;

constexpr auto kPeriod60 =
    std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(1.0 / 60));

TEST(FramePacer, FramesFallDueOnePeriodApartHoweverLongTheirWorkTakes) {
    FramePacer pacer;
    FramePacer::Clock::time_point start{};
    auto due = pacer.next(start + 3ms, 60);
    EXPECT_EQ(due, start + 3ms + kPeriod60);
    // Work ending at different points inside each period does not move the schedule.
    for (auto work : {1ms, 9ms, 15ms, 0ms}) {
        auto previous = due;
        due = pacer.next(previous + work, 60);
        EXPECT_EQ(due, previous + kPeriod60) << "after " << work.count() << " ms of work";
    }
}

TEST(FramePacer, AFrameMoreThanAPeriodLateRestartsTheScheduleInsteadOfCatchingUp) {
    FramePacer pacer;
    FramePacer::Clock::time_point start{};
    auto due = pacer.next(start, 60);
    // A little late: the next frame is due at once and the schedule keeps its phase.
    auto late = due + 5ms;
    EXPECT_EQ(pacer.next(late, 60), due + kPeriod60);
    // A stall of 100 ms: due now, then periods from now.
    auto stalled = due + 100ms;
    EXPECT_EQ(pacer.next(stalled, 60), stalled);
    EXPECT_EQ(pacer.next(stalled + 2ms, 60), stalled + kPeriod60);
}

TEST(FramePacer, NoTargetRateMeansNoWaitAndANewScheduleOnceOneIsSet) {
    FramePacer pacer;
    FramePacer::Clock::time_point start{};
    pacer.next(start, 30);
    for (int fps : {0, -1}) EXPECT_EQ(pacer.next(start + 50ms, fps), start + 50ms) << fps;
    EXPECT_EQ(pacer.next(start + 60ms, 120), start + 60ms +
                                                 std::chrono::duration_cast<FramePacer::Clock::duration>(
                                                     std::chrono::duration<double>(1.0 / 120)));
}

}  // namespace
