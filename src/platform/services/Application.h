#pragma once
// Asking the application to end. The frame loop that runs the engine (the play window) checks
// the request after every frame and then runs the quit hooks; headless runs end on their own.
#include "platform/core/Engine.h"

namespace tb {

struct Application {
    bool quitRequested = false;
};

void requestQuit(Engine& engine);
bool quitRequested(Engine& engine);

}  // namespace tb
