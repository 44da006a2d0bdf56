#pragma once
// Pauses and resumes a level (time scale 0 and 1) and offers the two ways out of a paused level:
// the main menu and a restart. It lives on the player object beside PlayerInputs, so every player,
// a continued one included, brings its own; the newest one created wins pauseMenuManager().
// When the application goes to the background (a hidden page) a level in play pauses.
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"

namespace tb {

class Engine;
class GameObject;
class LoadingManager;
class PlayerInputs;

class PauseMenuManager : public Component {
  public:
    static Ref<PauseMenuManager>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes a "PauseMenuManager" object when no live instance is registered.
    static PauseMenuManager* pauseMenuManager(Engine& engine);

    Ref<PlayerInputs> playerInputs;      // on the same object; its inputPanel holds the touch controls
    Ref<LoadingManager> loadingManager;  // taken when the scene starts
    Ref<GameObject> pauseMenuCanvas;     // authored visible: the scene start hides it
    Ref<GameObject> playCanvas;          // the in-play interface, with the pause button

    // Button actions. Pause and resume flip the pause menu, so they rely on alternating.
    void PauseGame();
    void ResumeGame();
    // Both save and leave with time running again.
    void GoToMainMenu();
    void RestartLevel();
    // Flips the pause menu's visibility (also the settings panel's stand-in while paused).
    void TogglePauseMenu();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onSceneStart() override;

  private:
    // In this order: the touch controls, the time scale, the pause menu flipped, the play interface.
    void setPlaying(bool playing);
    // Time running again, progress saved, then the scene loads behind the loading screen.
    void leaveFor(int buildIndex);
    // The application went to the background: a level in play pauses as its pause button does.
    void onApplicationPause(bool paused);

    // While paused, the pause menu makes way for the settings panel and comes back after it.
    void onSettingsPanelToggled();

    Subscription pause_, settingsPanel_;
};

}  // namespace tb
