#pragma once
// Drives the main menu scene: the main panel, the level selection with one button per level
// (usable up to the highest level reached), quitting and web links. Every action plays the
// interface click sound first. A locked level button, pressed, says which level unlocks it.
// A plain scene component, not a service.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"

namespace tb {

class GameObject;
class LoadingManager;
class SaveManager;
class SettingsManager;
class SoundManager;
class Text;
class UIButton;

class MainMenuManager : public Component {
  public:
    Ref<SaveManager> saveManager;          // taken when the scene starts
    Ref<SoundManager> soundManager;        // taken when the scene starts
    Ref<SettingsManager> settingsManager;  // taken when the scene starts
    Ref<GameObject> mainMenuPanel;
    Ref<GameObject> allLevelCanvas;      // the level selection screen
    Ref<LoadingManager> loadingManager;  // taken when the scene starts
    // Level buttons in level order: entry i stands for level i + 1, build index i + 2.
    std::vector<Ref<UIButton>> allsceneButton;
    // Shown when a locked level is pressed; {level} and {previous} stand for that level and the one
    // before it.
    Ref<Text> lockedMessageText;
    std::string lockedMessage = "Finish level {previous} to unlock level {level}";
    float lockedMessageSeconds = 3;  // seconds of game time the message stays

    // Button actions; each plays the click sound first.
    void ToggleMainMenu();
    void ToggleLevelsCanvas();
    // Loads a scene by build index and closes the level selection (a second click sound).
    void LoadScene(int index);
    void QuitGame();
    void OpenUrl(std::string url);
    // The first currentLevel buttons usable, the rest locked.
    void CheckLevelsUnLocked();
    // Says why level (1-based) is locked, for lockedMessageSeconds; a press while shown restarts the time.
    void ShowLockedLevel(int level);
    // The locked message for level, with its placeholders filled in.
    std::string lockedMessageFor(int level) const;

    void onSceneStart() override;

  private:
    void playClick();
    Sequence hideLockedMessage(int shownAs);

    int lockedShown_ = 0;  // counts messages shown, so only the latest one's timer hides it

    Subscription settingsOpen_, settingsClose_;
};

}  // namespace tb
