#include <gtest/gtest.h>

#include <vector>

#include "input/AllocationCounter.h"
#include "platform/core/EventList.h"

using tb::EventList;

TEST(EventList, InvokesInSubscriptionOrderWithTheArgument) {
    EventList<int> e;
    std::vector<int> seen;
    e.add([&](int v) { seen.push_back(v * 10 + 1); });
    e.add([&](int v) { seen.push_back(v * 10 + 2); });
    e.invoke(4);
    EXPECT_EQ(seen, (std::vector<int>{41, 42}));
}

TEST(EventList, HandlersMayAddAndRemoveHandlersDuringACall) {
    EventList<> e;
    std::vector<int> seen;
    int second = 0;
    e.add([&] {
        seen.push_back(1);
        e.remove(second);                   // the later handler is not called any more
        e.add([&] { seen.push_back(3); });  // runs from the next call on
    });
    second = e.add([&] { seen.push_back(2); });
    e.invoke();
    EXPECT_EQ(seen, (std::vector<int>{1}));
    seen.clear();
    e.invoke();
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));  // the handler added by this call waits for the next
}

TEST(EventList, RemoveAllDuringACallStopsTheRest) {
    EventList<> e;
    int calls = 0;
    e.add([&] {
        ++calls;
        e.removeAll();
    });
    e.add([&] { ++calls; });
    e.invoke();
    e.invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.count(), 0);
}

TEST(EventList, InvokingAllocatesNothingEvenForLargeHandlers) {
    EventList<int> e;
    struct Big {
        double pad[16] = {};  // too large for the function's small-buffer storage
        int* sum;
        void operator()(int v) const { *sum += v + int(pad[0]); }
    };
    int sum = 0;
    e.add(Big{{}, &sum});
    e.add(nullptr);  // an empty handler is not subscribed
    EXPECT_EQ(e.count(), 1);
    tbtest::AllocationCount count;
    for (int i = 0; i < 10; ++i) e.invoke(1);
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(sum, 10);
}
