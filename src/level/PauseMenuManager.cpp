/*
 * Pausing and resuming both run through setPlaying, which switches the touch panel, the engine's
 * time scale and the two canvases together. The menu canvas is flipped, not set, so onSceneStart
 * has to bring it to hidden before the first pause. Time scale doubles as the paused flag: the
 * settings-panel and background handlers read it to decide whether to act. Both exits go through
 * leaveFor, which undoes the pause before loading.
 */
#include "level/PauseMenuManager.h"

#include "input/PlayerInputs.h"
#include "level/LoadingManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "progress/SaveManager.h"
#include "world/LevelEvents.h"

namespace tb {

Ref<PauseMenuManager>& PauseMenuManager::instance(Engine& engine) {
    return serviceSlot<PauseMenuManager>(engine);
}

PauseMenuManager* PauseMenuManager::pauseMenuManager(Engine& engine) {
    return serviceInstance<PauseMenuManager>(engine, "PauseMenuManager");
}

void PauseMenuManager::onCreate() {
    instance(engine()) = this;
    // onSceneStart tests this reference to decide whether to listen for the settings panel.
    playerInputs = gameObject().getComponent<PlayerInputs>();
}

void PauseMenuManager::onEnable() {
    pause_ = engine().applicationPause.subscribe(*this, [this](bool paused) { onApplicationPause(paused); });
}

void PauseMenuManager::onDisable() { pause_.reset(); }

void PauseMenuManager::onSettingsPanelToggled() {
    // With time running the menu is hidden, and a flip would bring it up over the level.
    if (engine().time.timeScale == 0) TogglePauseMenu();
}

void PauseMenuManager::onApplicationPause(bool paused) {
    GameObject* menu = pauseMenuCanvas.get();
    GameObject* play = playCanvas.get();
    // Only a level in play: not one already paused, and not the end of a level.
    bool inPlay =
        menu && !menu->activeSelf() && play && play->activeInHierarchy() && engine().time.timeScale > 0;
    // The return to the foreground (paused false) does nothing: the level waits for ResumeGame.
    if (paused && inPlay) PauseGame();
}

void PauseMenuManager::onSceneStart() {
    loadingManager = LoadingManager::loadingManager(engine());
    // The player's own pause menu: a manager without the player's inputs is no stand-in.
    if (playerInputs)
        settingsPanel_ = LevelEvents::of(engine()).settingsPanelToggled.subscribe(
            *this, [this] { onSettingsPanelToggled(); });
    if (GameObject* play = playCanvas.get()) play->setActive(true);
    // This is a flip, so a canvas authored hidden would appear here and invert the later pauses
    // and resumes.
    TogglePauseMenu();
}

void PauseMenuManager::TogglePauseMenu() {
    if (GameObject* menu = pauseMenuCanvas.get()) menu->flipActive();
}

void PauseMenuManager::PauseGame() { setPlaying(false); }

void PauseMenuManager::ResumeGame() { setPlaying(true); }

void PauseMenuManager::setPlaying(bool playing) {
    if (PlayerInputs* inputs = playerInputs.get())
        if (GameObject* panel = inputs->inputPanel.get()) panel->setActive(playing);
    engine().time.timeScale = playing ? 1.0f : 0.0f;
    // Two PauseGame calls in a row would leave time at 0 with the menu hidden again.
    TogglePauseMenu();
    if (GameObject* play = playCanvas.get()) play->setActive(playing);
}

void PauseMenuManager::GoToMainMenu() { leaveFor(0); }

void PauseMenuManager::RestartLevel() { leaveFor(engine().scenes.activeScene().buildIndex); }

void PauseMenuManager::leaveFor(int buildIndex) {
    // onSceneStart does not set the time scale, so a pause has to be undone here.
    engine().time.timeScale = 1;
    SaveManager::saveManager(engine())->Save();
    if (LoadingManager* loading = loadingManager.get()) loading->LoadScene(buildIndex);
}

TB_REGISTER(PauseMenuManager) {
    t.property<Ref<PauseMenuManager>>(
        "instance", [](const PauseMenuManager& self) { return PauseMenuManager::instance(self.engine()); },
        nullptr);
    t.field("playerInputs", &PauseMenuManager::playerInputs);
    t.field("loadingManager", &PauseMenuManager::loadingManager);
    t.field("pauseMenuCanvas", &PauseMenuManager::pauseMenuCanvas).required();
    t.field("playCanvas", &PauseMenuManager::playCanvas).required();
    t.method("PauseGame", &PauseMenuManager::PauseGame);
    t.method("ResumeGame", &PauseMenuManager::ResumeGame);
    t.method("GoToMainMenu", &PauseMenuManager::GoToMainMenu);
    t.method("RestartLevel", &PauseMenuManager::RestartLevel);
    t.method("TogglePauseMenu", &PauseMenuManager::TogglePauseMenu);
}

}  // namespace tb
