/*
 * Collects key changes between frames and, at each frame start, lets the registered controls turn
 * them into touches on the shared queue. setKey writes held_ and wentDown_; frameStart sends the
 * postponed ends, steps the controls, then moves wentDown_ into pressed_. A control being stepped
 * therefore sees new presses through wentDown, while pressed still shows the previous frame's.
 */
#include "platform/ui/KeyboardInput.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/KeyTouch.h"
#include "platform/ui/TouchInput.h"

namespace tb {

namespace {
// A name's position is its index in the three state arrays.
constexpr std::string_view kKeyNames[] = {
    "A",  "B",    "C",    "D",     "E",     "F",      "G",     "H",    "I",   "J",   "K",         "L",
    "M",  "N",    "O",    "P",     "Q",     "R",      "S",     "T",    "U",   "V",   "W",         "X",
    "Y",  "Z",    "0",    "1",     "2",     "3",      "4",     "5",    "6",   "7",   "8",         "9",
    "Up", "Down", "Left", "Right", "Space", "Return", "Shift", "Ctrl", "Alt", "Tab", "Backspace", "Escape",
    "F1", "F2",   "F3",   "F4",    "F5",    "F6",     "F7",    "F8",   "F9",  "F10", "F11",       "F12",
};
}  // namespace

// The touch queue exists before the first frame start pushes into it.
KeyboardInput::KeyboardInput(Engine& engine) : touches_(engine.system<TouchInput>()) {
    static_assert(std::size(kKeyNames) <= kMaxKeys);
    controls_.reserve(16);
    pendingEnds_.reserve(16);
}

int KeyboardInput::keyIndex(std::string_view name) {
    for (int i = 0; i < keyCount(); ++i)
        if (kKeyNames[i] == name) return i;
    return -1;
}

std::string_view KeyboardInput::keyName(int index) {
    return index >= 0 && index < keyCount() ? kKeyNames[index] : std::string_view{};
}

int KeyboardInput::keyCount() { return int(std::size(kKeyNames)); }

void KeyboardInput::setKey(std::string_view name, bool down) {
    int i = keyIndex(name);
    if (i < 0) return;
    // Only a change from up to down counts, so repeated downs add no press. Down then up between
    // two frames leaves held_ false but wentDown_ true.
    if (down && !held_[i]) wentDown_[i] = true;
    held_[i] = down;
}

void KeyboardInput::releaseAll() {
    for (KeyTouch* c : controls_) c->cancelTouch(*this);
    held_.fill(false);
    wentDown_.fill(false);
    // Clears presses already published for the current frame too.
    pressed_.fill(false);
}

bool KeyboardInput::held(int index) const { return index >= 0 && index < keyCount() && held_[index]; }

bool KeyboardInput::wentDown(int index) const { return index >= 0 && index < keyCount() && wentDown_[index]; }

bool KeyboardInput::pressed(int index) const { return index >= 0 && index < keyCount() && pressed_[index]; }

void KeyboardInput::add(KeyTouch& t) {
    if (std::find(controls_.begin(), controls_.end(), &t) == controls_.end()) controls_.push_back(&t);
}

void KeyboardInput::remove(KeyTouch& t) { std::erase(controls_, &t); }

void KeyboardInput::queueEnd(int touchId, vec2 position, TouchPhase phase) {
    pendingEnds_.push_back({touchId, position, phase});
}

void KeyboardInput::frameStart() {
    // Old ends go out before the controls step, so a control that starts again under the same id
    // has its new down queued after them.
    for (const PendingEnd& e : pendingEnds_) touches_.push(e.id, e.phase, e.position);
    pendingEnds_.clear();
    // Indexing stays valid if a step adds a control and the vector reallocates.
    for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->step(*this, touches_);
    pressed_ = wentDown_;
    wentDown_.fill(false);
}

}  // namespace tb
