#pragma once
// Plays an interface element with the keyboard by pressing it like a finger: the touches go
// through the same touch queue and event system as real ones, under an id of their own.
//   Button: the key held is a touch held at the element's centre (a quick press is a tap).
//   Stick:  while a direction key is held, a touch on the element moved to its centre plus the
//           held direction (diagonals normalised) times `reach` pixels.
// Disabling the control, or its object going inactive, lifts its touch; the keyboard losing focus
// cancels it (no click).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class KeyboardInput;
class TouchInput;

enum class KeyTouchMode { Button, Stick };

// A portable key name; data loading rejects names the keyboard does not know.
struct KeyName {
    int index = -1;  // -1: no key
    KeyName() = default;
    KeyName(const char* name);  // NOLINT: written as a plain name in code
    std::string name() const;
    friend bool operator==(const KeyName&, const KeyName&) = default;
};

class KeyTouch : public Component {
  public:
    KeyTouchMode mode = KeyTouchMode::Button;
    KeyName key, altKey;                                               // Button
    KeyName up, down, left, right, altUp, altDown, altLeft, altRight;  // Stick
    float reach = 0;  // Stick: pixels from the centre; 0 or less: half the rectangle's smaller side

    int touchId() const { return touchId_; }  // -1 until first enabled
    bool touching() const { return touching_; }

    void onEnable() override;
    void onDisable() override;

    // Called by the keyboard at each frame start.
    void step(KeyboardInput& keys, TouchInput& touches);
    // Called by the keyboard when it loses focus: the touch ends at the next frame start, unclicked.
    void cancelTouch(KeyboardInput& keys);

  private:
    bool active(const KeyboardInput& keys, KeyName a, KeyName b) const;
    bool heldNow(const KeyboardInput& keys, KeyName a, KeyName b) const;
    void stepButton(KeyboardInput& keys, TouchInput& touches);
    void stepStick(KeyboardInput& keys, TouchInput& touches);

    int touchId_ = -1;
    bool touching_ = false;
    vec2 position_{0};  // where the touch is now
};

}  // namespace tb
