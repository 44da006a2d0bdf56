#pragma once
// The developer's switch for the debug overlay in play: each press of F3 turns it on or off.
#include "platform/core/EngineSystem.h"

namespace tb {

class Engine;
class KeyboardInput;

class DebugOverlaySwitch : public EngineSystem {
  public:
    static constexpr const char* kKey = "F3";

    explicit DebugOverlaySwitch(Engine& engine);
    // Before the frame step, so the aids draw (or hide) in the frame of the press.
    void beforeFrameStep() override;

  private:
    Engine& engine_;
    KeyboardInput& keys_;  // systems live as long as the engine
    int key_;
};

}  // namespace tb
