/*
 * A click and a direct call to Load take the same path: the index is checked, then handed to the
 * loading manager, which is created if none is registered.
 */
#include "level/LoadSceneOnClick.h"

#include "level/LoadingManager.h"
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace tb {

void LoadSceneOnClick::onPointerClick(const PointerEventData&) { Load(); }

void LoadSceneOnClick::Load() {
    if (buildIndex < 0 || buildIndex >= engine().scenes.sceneCountInBuildSettings()) return;
    LoadingManager::loadingManager(engine())->LoadScene(buildIndex);
}

TB_REGISTER(LoadSceneOnClick) {
    t.field("buildIndex", &LoadSceneOnClick::buildIndex);
    t.method("Load", &LoadSceneOnClick::Load);
}

}  // namespace tb
