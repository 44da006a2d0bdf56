#pragma once
// The frame's raw touches, in arrival order. The window (mouse as touch 0), the scenario runner
// and tests push here between frames; the event system drains the queue before the frame steps.
// Whatever is still queued at the end of a frame (no event system in the scene) is dropped.
#include <functional>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Math.h"

namespace tb {

class Engine;

// Cancel: the system took the touch (a gesture, a call, the window lost focus). It ends the
// touch like an up, but never clicks.
enum class TouchPhase { Down, Move, Up, Cancel };

struct TouchEvent {
    int id = 0;  // stable while the finger is down; the mouse is 0
    TouchPhase phase = TouchPhase::Down;
    vec2 position{0};  // screen pixels, origin bottom-left
};

class TouchInput : public EngineSystem {
  public:
    explicit TouchInput(Engine& engine) {}

    void push(const TouchEvent& e) {
        queue_.push_back(e);
        if (listener_) listener_(e);
    }
    void push(int id, TouchPhase phase, vec2 position) { push(TouchEvent{id, phase, position}); }
    // Sees every touch as it is queued, whoever queued it (the window, key-driven controls):
    // this is how a play session is recorded.
    void setListener(std::function<void(const TouchEvent&)> listener) { listener_ = std::move(listener); }
    void down(int id, vec2 p) { push(id, TouchPhase::Down, p); }
    void move(int id, vec2 p) { push(id, TouchPhase::Move, p); }
    void up(int id, vec2 p) { push(id, TouchPhase::Up, p); }
    void cancel(int id, vec2 p) { push(id, TouchPhase::Cancel, p); }

    const std::vector<TouchEvent>& pending() const { return queue_; }
    void clear() { queue_.clear(); }  // keeps the capacity: no allocation in steady play

    void beforeEndOfFrame() override { queue_.clear(); }

  private:
    std::vector<TouchEvent> queue_;
    std::function<void(const TouchEvent&)> listener_;
};

}  // namespace tb
