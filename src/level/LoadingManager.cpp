/*
 * Runs a scene change as a sequence that outlives the scene it was started from. LoadScene refuses
 * a bad index before touching the screen, then resets the bar and starts the sequence, which keeps
 * the request in loadScene and looks at it again each frame. The same loop releases the switch and
 * later notices that it has finished.
 */
#include "level/LoadingManager.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/ui/Image.h"

namespace tb {

namespace {
// The loader reports this once the data is in and only the held switch remains.
constexpr float kReadyProgress = 0.9f;
}  // namespace

Ref<LoadingManager>& LoadingManager::instance(Engine& engine) { return serviceSlot<LoadingManager>(engine); }

LoadingManager* LoadingManager::loadingManager(Engine& engine) {
    return serviceInstance<LoadingManager>(engine, "LoadingManager");
}

void LoadingManager::onCreate() {
    // A duplicate stops here and leaves its canvas as it is.
    if (!registerLongLivedService(*this)) return;
    if (GameObject* canvas = loadingCanvas.get()) canvas->setActive(false);
}

void LoadingManager::LoadScene(int index) {
    if (index < 0 || index >= engine().scenes.sceneCountInBuildSettings()) {
        logLine(engine(), "LoadScene: no scene at build index " + std::to_string(index) + ", nothing loaded");
        return;
    }
    if (GameObject* canvas = loadingCanvas.get()) canvas->setActive(true);
    if (Image* bar = loadingBar.get()) bar->setFillAmount(0);
    startSequence(LoadingScene(index));
}

Sequence LoadingManager::LoadingScene(int index) {
    loadScene = engine().scenes.loadSceneAsync(index);
    // Set before the first wait, so a quickly read scene cannot switch in before the bar has shown
    // full.
    loadScene->allowSceneActivation = false;
    for (;;) {
        // Tested before progress is read, so a cleared loadScene ends the loop instead of being
        // dereferenced.
        if (!loadScene || loadScene->isDone) {
            if (GameObject* canvas = loadingCanvas.get()) canvas->setActive(false);
            co_return;
        }
        Image* bar = loadingBar.get();
        if (bar) bar->setFillAmount(loadScene->progress);
        if (loadScene->progress >= kReadyProgress) {
            // Replaces the value set just above within the same frame, so the bar is drawn full,
            // not at 0.9.
            if (bar) bar->setFillAmount(1);
            loadScene->allowSceneActivation = true;
        }
        co_await NextFrame{};
    }
}

TB_REGISTER(LoadingManager) {
    t.property<Ref<LoadingManager>>(
        "instance", [](const LoadingManager& self) { return LoadingManager::instance(self.engine()); },
        nullptr);
    t.field("loadingCanvas", &LoadingManager::loadingCanvas).required();
    t.field("loadingBar", &LoadingManager::loadingBar).required();
    t.method("LoadScene", &LoadingManager::LoadScene);
}

}  // namespace tb
