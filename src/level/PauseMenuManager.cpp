#include "level/PauseMenuManager.h"

#include "input/PlayerInputs.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"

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

void PauseMenuManager::GoToMainMenu() {
    engine().time.timeScale = 1;
    engine().scenes.loadSceneAsync(0);
}

void PauseMenuManager::RestartLevel() {
    engine().time.timeScale = 1;
    engine().scenes.loadSceneAsync(engine().scenes.activeScene().buildIndex);
}

TB_REGISTER(PauseMenuManager) {
    t.property<Ref<PauseMenuManager>>(
        "instance", [](const PauseMenuManager&) { return PauseMenuManager::instance; }, nullptr);
    t.field("playerInputs", &PauseMenuManager::playerInputs);
    t.field("pauseMenuCanvas", &PauseMenuManager::pauseMenuCanvas);
    t.field("playCanvas", &PauseMenuManager::playCanvas);
    t.method("PauseGame", &PauseMenuManager::PauseGame);
    t.method("ResumeGame", &PauseMenuManager::ResumeGame);
    t.method("GoToMainMenu", &PauseMenuManager::GoToMainMenu);
    t.method("RestartLevel", &PauseMenuManager::RestartLevel);
    t.method("TogglePauseMenu", &PauseMenuManager::TogglePauseMenu);
}

}  // namespace tb
