#include "level/MainMenuManager.h"

#include "input/UIButton.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/services/Application.h"
#include "platform/services/UrlOpener.h"
#include "progress/SaveManager.h"
#include "settings/SettingsManager.h"

namespace tb {

void MainMenuManager::onSceneStart() {
    settingsManager = SettingsManager::settingsManager();
    saveManager = SaveManager::saveManager();
    if (GameObject* levels = allLevelCanvas.get()) levels->setActive(false);
    CheckLevelsUnLocked();
}

void MainMenuManager::playClick() {}

void MainMenuManager::CheckLevelsUnLocked() {
    SaveManager* save = saveManager.get();
    if (!save) return;
    for (size_t i = 0; i < allsceneButton.size(); ++i)
        if (UIButton* b = allsceneButton[i].get()) b->setInteractable(save->currentLevel - 1 >= int(i));
}

void MainMenuManager::ToggleMainMenu() {
    playClick();
    if (GameObject* panel = mainMenuPanel.get()) panel->flipActive();
}

void MainMenuManager::ToggleLevelsCanvas() {
    playClick();
    if (GameObject* levels = allLevelCanvas.get()) levels->flipActive();
}

void MainMenuManager::LoadScene(int index) {
    playClick();
    engine().scenes.loadSceneAsync(index);
    ToggleLevelsCanvas();
}

void MainMenuManager::QuitGame() {
    playClick();
    requestQuit(engine());
}

void MainMenuManager::OpenUrl(std::string url) {
    playClick();
    openUrl(engine(), url);
}

TB_REGISTER(MainMenuManager) {
    t.field("mainMenuPanel", &MainMenuManager::mainMenuPanel);
    t.field("allLevelCanvas", &MainMenuManager::allLevelCanvas);
    t.field("allsceneButton", &MainMenuManager::allsceneButton);
    t.method("ToggleMainMenu", &MainMenuManager::ToggleMainMenu);
    t.method("ToggleLevelsCanvas", &MainMenuManager::ToggleLevelsCanvas);
    t.method("LoadScene", &MainMenuManager::LoadScene);
    t.method("QuitGame", &MainMenuManager::QuitGame);
    t.method("OpenUrl", &MainMenuManager::OpenUrl);
    t.method("CheckLevelsUnLocked", &MainMenuManager::CheckLevelsUnLocked);
}

}  // namespace tb
