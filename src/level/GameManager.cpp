#include "level/GameManager.h"

#include "camera/CameraController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/ui/EventSystemObject.h"

namespace tb {

Ref<GameManager> GameManager::instance;

GameManager* GameManager::gameManager() { return serviceInstance(instance, "GameManager"); }

void GameManager::onCreate() {
    instance = this;
    TakeReferences();
}

void GameManager::TakeReferences() {
    Engine& e = engine();
    Player = e.findWithTag("Player");
    GameObject* cam = e.findWithTag("MainCamera");
    MainCamera = cam ? cam->getComponent<Camera>() : nullptr;
    cameraController = cam ? cam->getComponent<CameraController>() : nullptr;
    auto* volume = e.findComponent<PostProcessVolume>();
    volumeProfile = volume ? volume->profile : nullptr;
    // Without an "EventSystem" object the level's interface would receive no touches.
    EventSystemObject::ensure(e);
}

TB_REGISTER(GameManager) {
    t.property<Ref<GameManager>>(
        "instance", [](const GameManager&) { return GameManager::instance; },
        [](GameManager&, Ref<GameManager> v) { GameManager::instance = v; });
    t.field("Player", &GameManager::Player);
    t.field("MainCamera", &GameManager::MainCamera);
    t.field("cameraController", &GameManager::cameraController);
    t.field("volumeProfile", &GameManager::volumeProfile);
    t.method("TakeReferences", &GameManager::TakeReferences);
}

}  // namespace tb
