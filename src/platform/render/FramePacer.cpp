#include "platform/render/FramePacer.h"

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace tb {

FramePacer::Clock::time_point FramePacer::next(Clock::time_point now, int fps) {
    if (fps <= 0) {
        started_ = false;
        return now;
    }
    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    due_ = started_ ? due_ + period : now + period;
    started_ = true;
    // At 50 fps, a deadline 15 ms past is kept and one 25 ms past becomes now.
    if (due_ + period < now) due_ = now;
    return due_;
}

void FramePacer::wait(int fps) {
#ifdef __EMSCRIPTEN__
    // The browser calls each frame when it is due; sleeping would only freeze the page.
    (void)fps;
#else
    auto due = next(Clock::now(), fps);
    if (due > Clock::now()) std::this_thread::sleep_until(due);
#endif
}

}  // namespace tb
