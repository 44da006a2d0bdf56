#pragma once
// Counts heap allocations made through the global operator new while a counting scope is open.
// The replacement operators live in AllocationCounter.cpp, once for the whole test binary:
//   tbtest::AllocationCount count;
//   for (...) engine.frame(dt);
//   EXPECT_EQ(count.allocations(), 0);
#include <cstdint>

namespace tbtest {

// Allocations counted so far on this thread, and whether counting is on.
int64_t allocationCounterValue();
void setAllocationCounting(bool on);

class AllocationCount {
  public:
    AllocationCount() : start_(allocationCounterValue()) { setAllocationCounting(true); }
    ~AllocationCount() { setAllocationCounting(false); }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    int64_t allocations() const { return allocationCounterValue() - start_; }
    // Stops counting before the checks run (their messages allocate).
    void stop() { setAllocationCounting(false); }

  private:
    int64_t start_;
};

}  // namespace tbtest
