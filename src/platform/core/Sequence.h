#pragma once
// Timed sequences: C++20 coroutines owned by one component's scheduler.
//   Sequence Blink() { show(); co_await WaitSeconds{0.5f}; hide(); }
// They wait for seconds of scaled game time (a pause stops them), the next frame, or the end
// of the current frame.
#include "platform/core/Coroutine.h"
#include <cstddef>
#include <exception>
#include <utility>

namespace tb {

// The pool behind sequence frames, per thread; frames larger than the pool's classes go to the heap.
void* allocateSequenceFrame(std::size_t size);
void releaseSequenceFrame(void* frame, std::size_t size) noexcept;

struct WaitSeconds {
    float seconds;
};
struct NextFrame {};
struct EndOfFrame {};

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame };

class Sequence {
  public:
    struct promise_type {
        // Coroutine frames come from a recycling pool, so starting a sequence allocates nothing
        // once a frame of its size has been used and ended before.
        static void* operator new(std::size_t size) { return allocateSequenceFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            releaseSequenceFrame(frame, size);
        }

        WaitKind wait = WaitKind::None;
        double seconds = 0;
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        co::suspend_always await_transform(WaitSeconds w) {
            wait = WaitKind::Seconds;
            seconds = w.seconds;
            return {};
        }
        co::suspend_always await_transform(NextFrame) {
            wait = WaitKind::NextFrame;
            return {};
        }
        co::suspend_always await_transform(EndOfFrame) {
            wait = WaitKind::EndOfFrame;
            return {};
        }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return bool(h_); }
    Handle release() { return std::exchange(h_, {}); }
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

  private:
    Handle h_;
};

}  // namespace tb
