#include "level/EndMenuManager.h"

#include "platform/core/Service.h"
#include "platform/data/Registry.h"

namespace tb {

Ref<EndMenuManager> EndMenuManager::instance;

EndMenuManager* EndMenuManager::endMenuManager() { return serviceInstance(instance, "EndMenuManager"); }

void EndMenuManager::onCreate() { registerLongLivedService(instance, *this); }

void EndMenuManager::LevelCompleted() { ++levelCompletedShown; }
void EndMenuManager::LevelFailed() { ++levelFailedShown; }

TB_REGISTER(EndMenuManager) {
    t.property<Ref<EndMenuManager>>(
        "instance", [](const EndMenuManager&) { return EndMenuManager::instance; }, nullptr);
    t.field("levelCompletedShown", &EndMenuManager::levelCompletedShown);
    t.field("levelFailedShown", &EndMenuManager::levelFailedShown);
    t.method("LevelCompleted", &EndMenuManager::LevelCompleted);
    t.method("LevelFailed", &EndMenuManager::LevelFailed);
}

}  // namespace tb
