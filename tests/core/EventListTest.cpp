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

namespace {
// A stand-in for a component: engine-owned, and destroyed by the engine's flag before it is freed.
struct Owned : tb::EngineObject {
    void destroy() { destroyed_ = true; }
};
}  // namespace

TEST(EventList, AnOwnersHandlerStopsWhenTheOwnerIsDestroyedOrFreedOrItsSubscriptionDrops) {
    EventList<int> e;
    std::vector<int> seen;
    auto kept = std::make_shared<Owned>(), destroyed = std::make_shared<Owned>(),
         freed = std::make_shared<Owned>();
    tb::Subscription a = e.subscribe(*kept, [&](int v) { seen.push_back(v + 1); });
    tb::Subscription b = e.subscribe(*destroyed, [&](int v) { seen.push_back(v + 2); });
    tb::Subscription c = e.subscribe(*freed, [&](int v) { seen.push_back(v + 3); });
    tb::Subscription d = e.subscribe(*kept, [&](int v) { seen.push_back(v + 4); });
    e.invoke(10);
    EXPECT_EQ(seen, (std::vector<int>{11, 12, 13, 14}));

    destroyed->destroy();
    freed.reset();
    d.reset();
    EXPECT_FALSE(d.active());
    EXPECT_EQ(e.count(), 1);
    seen.clear();
    e.invoke(20);
    EXPECT_EQ(seen, (std::vector<int>{21}));
    {
        tb::Subscription moved = std::move(a);  // the handler follows its subscription
        e.invoke(30);
    }
    e.invoke(40);  // dropped with the moved subscription
    EXPECT_EQ(seen, (std::vector<int>{21, 31}));
}

TEST(EventList, ASubscriptionOutlivingItsListDropsNothing) {
    auto owner = std::make_shared<Owned>();
    tb::Subscription s;
    {
        EventList<> e;
        s = e.subscribe(*owner, [] {});
        EXPECT_TRUE(s.active());
        EventList<> copy = e;  // a copy's handlers are its own: the subscription stays with the original
        s.reset();
        EXPECT_EQ(e.count(), 0);
        EXPECT_EQ(copy.count(), 1);
        s = e.subscribe(*owner, [] {});
    }
    EXPECT_FALSE(s.active());
    s.reset();  // the list is gone: nothing to reach, nothing freed twice
}
