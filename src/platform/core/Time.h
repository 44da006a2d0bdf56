#pragma once
// Frame timing of the running engine. Scaled values stop while the time scale is 0.
#include <cstdint>

namespace tb {

struct Time {
    float deltaTime = 0;          // scaled duration of the current frame, seconds
    float unscaledDeltaTime = 0;  // real duration of the current frame, seconds
    double time = 0;              // scaled game clock, seconds
    double unscaledTime = 0;
    float timeScale = 1;
    int32_t frameCount = 0;  // frames started so far; the first frame is 1
    bool inPhysicsStep = false;

    static constexpr float fixedDeltaTime = 0.02f;      // one physics tick
    static constexpr int64_t fixedTickNs = 20'000'000;  // the same, in nanoseconds
    static constexpr int maxPhysicsStepsPerFrame = 8;   // spiral-of-death guard
};

}  // namespace tb
