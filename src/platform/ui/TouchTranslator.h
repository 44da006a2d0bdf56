#pragma once
// Turns a window's or a page's pointer input into the engine's touches: the mouse (its left
// button) is touch 0, and each finger, known by the platform's own identifier, gets a small id from
// 1 that stays while it is down. Positions come in window pixels from the top-left corner or as
// 0..1 across the window, and leave as screen pixels from the bottom-left corner.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/ui/TouchInput.h"

namespace tb {

class TouchTranslator {
  public:
    static constexpr int kMaxFingers = 10;
    using Sink = std::function<void(const TouchEvent&)>;
    void setSink(Sink sink) { sink_ = std::move(sink); }

    // Screen pixels, and the window size mouse coordinates are given in (differs on high-DPI).
    void setSize(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

    // Mouse coordinates: window pixels from the top-left corner.
    void mouseButton(bool down, int x, int y);
    void mouseMotion(int x, int y);
    // Finger coordinates: 0..1 across the window from the top-left corner.
    void fingerDown(int64_t finger, float x, float y);
    void fingerMotion(int64_t finger, float x, float y);
    void fingerUp(int64_t finger, float x, float y);
    // The system took the finger (a gesture, a call): it ends without a click.
    void fingerCancel(int64_t finger, float x, float y);
    // Cancels every touch held, where it last was (the window lost focus, the page was hidden).
    void releaseAll();

    int heldTouches() const;

  private:
    struct Finger {
        bool used = false;
        int64_t finger = 0;
        int id = 0;
        vec2 position{0};
    };
    vec2 fromMouse(int x, int y) const;
    vec2 fromFinger(float x, float y) const;
    Finger* find(int64_t finger);
    void endFinger(int64_t finger, float x, float y, TouchPhase phase);
    void emit(int id, TouchPhase phase, vec2 p) {
        if (sink_) sink_({id, phase, p});
    }

    Sink sink_;
    int screenW_ = 1, screenH_ = 1, windowW_ = 1, windowH_ = 1;
    bool mouseDown_ = false;
    vec2 mousePosition_{0};
    std::array<Finger, kMaxFingers> fingers_{};
};

}  // namespace tb
