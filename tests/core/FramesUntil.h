#pragma once
// Runs engine frames until a condition holds, for loads read on another thread. Gives up after
// a wall-clock bound, so a loader that never finishes fails the test instead of hanging it.
#include <chrono>
#include <thread>

#include "platform/core/Engine.h"

namespace tbtest {

template <class Condition>
bool framesUntil(tb::Engine& engine, Condition&& done, float frameTime = 1 / 60.0f) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        engine.frame(frameTime);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace tbtest
