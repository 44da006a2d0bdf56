#include "level/PauseMenuManager.h"

#include "input/PlayerInputs.h"
#include "level/LoadingManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "progress/SaveManager.h"

namespace tb {

Ref<PauseMenuManager> PauseMenuManager::instance;

PauseMenuManager* PauseMenuManager::pauseMenuManager() {
    return serviceInstance(instance, "PauseMenuManager");
}

void PauseMenuManager::onCreate() {
    instance = this;
    playerInputs = gameObject().getComponent<PlayerInputs>();
}

void PauseMenuManager::onSceneStart() {
    loadingManager = LoadingManager::loadingManager();
    if (GameObject* play = playCanvas.get()) play->setActive(true);
    TogglePauseMenu();
}

void PauseMenuManager::TogglePauseMenu() {
    if (GameObject* menu = pauseMenuCanvas.get()) menu->flipActive();
}

void PauseMenuManager::PauseGame() {
    if (PlayerInputs* inputs = playerInputs.get())
        if (GameObject* panel = inputs->inputPanel.get()) panel->setActive(false);
    engine().time.timeScale = 0;
    TogglePauseMenu();
    if (GameObject* play = playCanvas.get()) play->setActive(false);
}

void PauseMenuManager::ResumeGame() {
    if (PlayerInputs* inputs = playerInputs.get())
        if (GameObject* panel = inputs->inputPanel.get()) panel->setActive(true);
    engine().time.timeScale = 1;
    TogglePauseMenu();
    if (GameObject* play = playCanvas.get()) play->setActive(true);
}

void PauseMenuManager::GoToMainMenu() { leaveFor(0); }

void PauseMenuManager::RestartLevel() { leaveFor(engine().scenes.activeScene().buildIndex); }

void PauseMenuManager::leaveFor(int buildIndex) {
    engine().time.timeScale = 1;
    SaveManager::saveManager()->Save();
    if (LoadingManager* loading = loadingManager.get()) loading->LoadScene(buildIndex);
}

TB_REGISTER(PauseMenuManager) {
    t.property<Ref<PauseMenuManager>>(
        "instance", [](const PauseMenuManager&) { return PauseMenuManager::instance; }, nullptr);
    t.field("playerInputs", &PauseMenuManager::playerInputs);
    t.field("loadingManager", &PauseMenuManager::loadingManager);
    t.field("pauseMenuCanvas", &PauseMenuManager::pauseMenuCanvas);
    t.field("playCanvas", &PauseMenuManager::playCanvas);
    t.method("PauseGame", &PauseMenuManager::PauseGame);
    t.method("ResumeGame", &PauseMenuManager::ResumeGame);
    t.method("GoToMainMenu", &PauseMenuManager::GoToMainMenu);
    t.method("RestartLevel", &PauseMenuManager::RestartLevel);
    t.method("TogglePauseMenu", &PauseMenuManager::TogglePauseMenu);
}

}  // namespace tb
