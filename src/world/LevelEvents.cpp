/*
 * Gives senders and listeners on one engine the same event lists.
 */
#include "world/LevelEvents.h"

#include "platform/core/Engine.h"

namespace tb {

LevelEvents& LevelEvents::of(Engine& engine) { return engine.extension<LevelEvents>(); }

}  // namespace tb
