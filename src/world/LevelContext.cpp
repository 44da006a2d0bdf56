/*
 * Keeps one context per engine but a single provider for the whole process, which require runs on
 * each call before returning the context.
 */
#include "world/LevelContext.h"

#include "platform/core/Engine.h"

namespace tb {

namespace {
void (*managerProvider)(Engine&) = nullptr;
}  // namespace

LevelContext& LevelContext::of(Engine& engine) { return engine.extension<LevelContext>(); }

LevelContext& LevelContext::require(Engine& engine) {
    if (managerProvider) managerProvider(engine);
    return of(engine);
}

void LevelContext::setManagerProvider(void (*provider)(Engine&)) { managerProvider = provider; }

}  // namespace tb
