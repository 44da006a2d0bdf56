/*
 * Polls one key each frame and flips the engine's shared overlay flag when it is pressed.
 */
#include "level/DebugOverlaySwitch.h"

#include "platform/core/Engine.h"
#include "platform/ui/KeyboardInput.h"
#include "world/DebugOverlay.h"

namespace tb {

// The key name is resolved once, leaving an index for each frame.
DebugOverlaySwitch::DebugOverlaySwitch(Engine& engine)
    : engine_(engine), keys_(engine.system<KeyboardInput>()), key_(KeyboardInput::keyIndex(kKey)) {}

void DebugOverlaySwitch::beforeFrameStep() {
    if (keys_.pressed(key_)) DebugOverlay::enabled(engine_) = !DebugOverlay::enabled(engine_);
}

}  // namespace tb
