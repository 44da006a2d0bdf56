/*
 * Routes the global new and delete operators through malloc and free, adding one to a per-thread
 * count for each request made while that thread's switch is on. A scope reads the count when it
 * opens and again when asked, and takes the difference, so the count itself is not set back to
 * zero.
 */
#include "input/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
thread_local int64_t t_count = 0;

void* allocate(std::size_t n) {
    if (t_counting) ++t_count;
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace tbtest {
int64_t allocationCounterValue() { return t_count; }
void setAllocationCounting(bool on) { t_counting = on; }
}  // namespace tbtest

// Replaced for the whole test binary; the aligned forms keep the library's own pair.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (t_counting) ++t_count;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (t_counting) ++t_count;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
