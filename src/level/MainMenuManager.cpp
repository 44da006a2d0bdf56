/*
 * Fetches the shared services when the scene starts, then answers button presses by flipping
 * panels, loading scenes, or asking the platform to quit or open a link. The settings manager's
 * open and close events both flip the main panel, so it stays in step only while those events
 * alternate. Which level buttons can be pressed follows from the saved level at the moment
 * CheckLevelsUnLocked runs. The locked message is hidden by a timed sequence, and a counter tells
 * the newest timer from older ones.
 */
#include "level/MainMenuManager.h"

#include <string_view>

#include "input/UIButton.h"
#include "level/LoadingManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/services/Application.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/Text.h"
#include "progress/SaveManager.h"
#include "settings/SettingsManager.h"
#include "settings/SoundManager.h"

namespace tb {

void MainMenuManager::onSceneStart() {
    settingsManager = SettingsManager::settingsManager(engine());
    soundManager = SoundManager::soundManager(engine());
    saveManager = SaveManager::saveManager(engine());
    loadingManager = LoadingManager::loadingManager(engine());
    if (GameObject* levels = allLevelCanvas.get()) levels->setActive(false);
    if (Text* locked = lockedMessageText.get()) locked->gameObject().setActive(false);
    // The main panel gives way to the settings panel.
    settingsOpen_ = settingsManager->OnSettingsOpen.subscribe(*this, [this] { ToggleMainMenu(); });
    settingsClose_ = settingsManager->OnSettingsClose.subscribe(*this, [this] { ToggleMainMenu(); });
    CheckLevelsUnLocked();
}

void MainMenuManager::playClick() {
    if (SoundManager* sound = soundManager.get()) sound->PlayButtonSound();
}

void MainMenuManager::CheckLevelsUnLocked() {
    // Before the scene has started saveManager is still empty, so the manager is fetched for this
    // call without being stored.
    SaveManager* save = saveManager ? saveManager.get() : SaveManager::saveManager(engine());
    // With currentLevel 3 the left side is 2, so entries 0 to 2 are usable and entry 3 is locked.
    // The cast keeps the comparison signed: at currentLevel 0 the left side is -1 and every button
    // locks.
    for (size_t i = 0; i < allsceneButton.size(); ++i)
        if (UIButton* b = allsceneButton[i].get()) b->setInteractable(save->currentLevel - 1 >= int(i));
}

namespace {
// The search resumes after the inserted value, so a value that contains the key is not expanded
// again. The key must not be empty, since it would match everywhere and the loop would not end.
void replaceAll(std::string& s, std::string_view key, const std::string& value) {
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
        s.replace(at, key.size(), value);
}
}  // namespace

std::string MainMenuManager::lockedMessageFor(int level) const {
    // Works on a copy, so the placeholders survive for the next press. Level 4 with the default
    // text gives "Finish level 3 to unlock level 4".
    std::string s = lockedMessage;
    replaceAll(s, "{level}", std::to_string(level));
    replaceAll(s, "{previous}", std::to_string(level - 1));
    return s;
}

void MainMenuManager::ShowLockedLevel(int level) {
    playClick();
    Text* locked = lockedMessageText.get();
    if (!locked) return;
    locked->text = lockedMessageFor(level);
    locked->gameObject().setActive(true);
    startSequence(hideLockedMessage(++lockedShown_));
}

Sequence MainMenuManager::hideLockedMessage(int shownAs) {
    co_await WaitSeconds{lockedMessageSeconds};
    // Pressed at 0 s and 2 s with a 3 s wait, the first timer wakes at 3 s holding 1 while the
    // counter is 2, and leaves the message for the second to hide at 5 s.
    if (shownAs != lockedShown_) co_return;
    if (Text* locked = lockedMessageText.get()) locked->gameObject().setActive(false);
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
    if (LoadingManager* loading = loadingManager.get()) loading->LoadScene(index);
    // This flips the canvas, so it closes the selection only if it was open. It runs at once, as
    // the load merely starts above.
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
    t.field("saveManager", &MainMenuManager::saveManager);
    t.field("soundManager", &MainMenuManager::soundManager);
    t.field("settingsManager", &MainMenuManager::settingsManager);
    t.field("mainMenuPanel", &MainMenuManager::mainMenuPanel).required();
    t.field("allLevelCanvas", &MainMenuManager::allLevelCanvas).required();
    t.field("loadingManager", &MainMenuManager::loadingManager);
    t.field("allsceneButton", &MainMenuManager::allsceneButton);
    t.field("lockedMessageText", &MainMenuManager::lockedMessageText);
    t.field("lockedMessage", &MainMenuManager::lockedMessage);
    // A NaN is refused as well, because it fails both comparisons.
    t.field("lockedMessageSeconds", &MainMenuManager::lockedMessageSeconds).validated([](const float& v) {
        return std::string(v > 0 && v <= 60 ? "" : "must lie in 0..60 s (above 0)");
    });
    t.method("ToggleMainMenu", &MainMenuManager::ToggleMainMenu);
    t.method("ToggleLevelsCanvas", &MainMenuManager::ToggleLevelsCanvas);
    t.method("LoadScene", &MainMenuManager::LoadScene);
    t.method("QuitGame", &MainMenuManager::QuitGame);
    t.method("OpenUrl", &MainMenuManager::OpenUrl);
    t.method("CheckLevelsUnLocked", &MainMenuManager::CheckLevelsUnLocked);
    t.method("ShowLockedLevel", &MainMenuManager::ShowLockedLevel);
}

}  // namespace tb
