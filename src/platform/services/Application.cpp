/*
 * Keeps a quit flag in the engine's Application extension; nothing here clears it.
 */
#include "platform/services/Application.h"

namespace tb {

void requestQuit(Engine& engine) { engine.extension<Application>().quitRequested = true; }
bool quitRequested(Engine& engine) { return engine.extension<Application>().quitRequested; }

}  // namespace tb
