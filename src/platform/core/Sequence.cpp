#include "platform/core/Sequence.h"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TB_POISON(p, n) ((void)(p), (void)(n))
#define TB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tb {

namespace {

constexpr std::size_t kGranule = 64;     // bytes; frame sizes round up to this
constexpr std::size_t kClasses = 32;     // so frames up to 2 KiB are pooled
constexpr int kMaxCachedPerClass = 256;  // ended frames kept per class; beyond it they are freed

struct FreeFrame {
    FreeFrame* next;
};

// Trivially destructible, so frames ended during static destruction still find it intact.
struct FramePool {
    std::array<FreeFrame*, kClasses> free{};
    std::array<int, kClasses> cached{};
};
thread_local FramePool pool;

std::size_t classOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* allocateSequenceFrame(std::size_t size) {
    const std::size_t c = classOf(size);
    if (c >= kClasses) return ::operator new(size);
    if (FreeFrame* f = pool.free[c]) {
        TB_UNPOISON(f, (c + 1) * kGranule);
        pool.free[c] = f->next;
        --pool.cached[c];
        return f;
    }
    return ::operator new((c + 1) * kGranule);
}

void releaseSequenceFrame(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t c = classOf(size);
    if (c >= kClasses) {
        ::operator delete(frame, size);
        return;
    }
    if (pool.cached[c] >= kMaxCachedPerClass) {
        ::operator delete(frame, (c + 1) * kGranule);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = pool.free[c];
    pool.free[c] = f;
    ++pool.cached[c];
    // Keep the link readable; the rest of the frame is off limits until it is handed out again.
    TB_POISON(reinterpret_cast<char*>(f) + sizeof(FreeFrame), (c + 1) * kGranule - sizeof(FreeFrame));
}

}  // namespace tb
