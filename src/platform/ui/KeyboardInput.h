#pragma once
// The desktop keyboard: which keys are held this frame, by portable name ("W", "Space", "Up",
// "Shift", ...). The window pushes key downs and ups between frames; at the start of each frame
// the key-driven touch controls turn the state into touches, so a key pressed and released
// between two frames still counts as one press.
#include <array>
#include <string_view>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Math.h"
#include "platform/ui/TouchInput.h"

namespace tb {

class Engine;
class KeyTouch;

class KeyboardInput : public EngineSystem {
  public:
    // Touch ids handed to key-driven controls start here, clear of mouse (0) and finger ids.
    static constexpr int kFirstTouchId = 100;

    explicit KeyboardInput(Engine& engine);

    // Index of a portable key name, or -1 for a name the game does not know. Case-sensitive.
    static int keyIndex(std::string_view name);
    static std::string_view keyName(int index);  // "" for an index out of range
    static int keyCount();

    void setKey(std::string_view name, bool down);  // unknown names are ignored
    void press(std::string_view name) { setKey(name, true); }
    void release(std::string_view name) { setKey(name, false); }
    // The window lost focus: nothing stays held, and the controls' touches are cancelled, not lifted.
    void releaseAll();

    bool held(std::string_view name) const { return held(keyIndex(name)); }
    bool held(int index) const;
    // Went down since the previous frame start, even if it has been released again since.
    bool wentDown(int index) const;
    // What wentDown read at this frame's start, for the rest of the frame.
    bool pressed(int index) const;

    void frameStart() override;

    // For KeyTouch: a fresh touch id, and the controls driven at each frame start.
    int allocateTouchId() { return kFirstTouchId + nextTouch_++; }
    void add(KeyTouch& t);
    void remove(KeyTouch& t);
    // An up or a cancel sent at the next frame start (a control let go outside the frame-start phase).
    void queueEnd(int touchId, vec2 position, TouchPhase phase);

  private:
    static constexpr int kMaxKeys = 64;
    TouchInput& touches_;  // systems live as long as the engine
    std::array<bool, kMaxKeys> held_{};
    std::array<bool, kMaxKeys> wentDown_{};
    std::array<bool, kMaxKeys> pressed_{};
    std::vector<KeyTouch*> controls_;
    struct PendingEnd {
        int id;
        vec2 position;
        TouchPhase phase;
    };
    std::vector<PendingEnd> pendingEnds_;
    int nextTouch_ = 0;
};

}  // namespace tb
