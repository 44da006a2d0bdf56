#pragma once
// Holds a loop to a target frame rate. Each frame is due one period after the previous one was due,
// so the time spent on events, drawing and the buffer swap does not stretch the period. A frame
// that ends more than a period late starts the schedule again from then, rather than running a
// burst of frames to catch up.
#include <chrono>

namespace tb {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    // When the frame after one ending at `now` is due, at `fps` frames per second; `now` itself
    // when `fps` is 0 or less (uncapped).
    Clock::time_point next(Clock::time_point now, int fps);
    // Sleeps until next(Clock::now(), fps); returns at once in the browser, which paces frames itself.
    void wait(int fps);

  private:
    Clock::time_point due_{};
    bool started_ = false;
};

}  // namespace tb
