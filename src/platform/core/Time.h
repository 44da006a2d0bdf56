#pragma once
// Frame timing of the running engine. Scaled values stop while the time scale is 0.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tb {

struct Time {
    // How fast game time runs against real time: writes are clamped to [0, max], so the clock
    // never runs backwards, and a NaN is refused (the scale stays what it was).
    class Scale {
      public:
        static constexpr float max = 100;
        Scale& operator=(float s) {
            if (!std::isnan(s)) value_ = std::clamp(s, 0.0f, max);
            return *this;
        }
        operator float() const { return value_; }

      private:
        float value_ = 1;
    };

    float deltaTime = 0;          // scaled duration of the current frame, seconds
    float unscaledDeltaTime = 0;  // real duration of the current frame, seconds
    double time = 0;              // scaled game clock, seconds
    double unscaledTime = 0;
    Scale timeScale;
    int32_t frameCount = 0;  // frames started so far; the first frame is 1
    bool inPhysicsStep = false;

    static constexpr float fixedDeltaTime = 0.02f;      // one physics tick
    static constexpr int maxPhysicsStepsPerFrame = 8;   // spiral-of-death guard
    static constexpr float maxFrameTime = 1;            // seconds; a longer stall is one frame of this

    // Physics ticks are counted in whole units of 1/tickUnitsPerSecond s (about 28 ns). The unit
    // divides the tick and 1/n s for the usual frame rates (24 to 240 Hz: 30, 60, 120, 144, ...),
    // and is coarse enough that such a frame time given as a float rounds onto it exactly, so
    // every second of game time is exactly 50 ticks at any of them.
    static constexpr int64_t tickUnitsPerSecond = 36'036'000;  // 2^5 3^2 5^3 7 11 13
    static constexpr int64_t fixedTickUnits = tickUnitsPerSecond / 50;
};

}  // namespace tb
