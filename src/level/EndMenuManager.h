#pragma once
// The result of a level: the level-complete or level-failed panel with the level's coins, and
// buttons that appear only 2 s after a panel opens (the late buttons). Its button actions leave
// the level, double the coins for a rewarded advertisement, or buy another life with one. One
// instance, kept across scene loads; a later duplicate destroys itself. It hides itself on the
// menu scenes and takes each new level's game manager.
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"

namespace tb {

class Engine;
class GameManager;
class GameObject;
class LoadingManager;
class SaveManager;
class SceneLayout;
class Text;
struct Scene;

class EndMenuManager : public Component {
  public:
    static Ref<EndMenuManager>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes an "EndMenuManager" object when no live instance is registered.
    static EndMenuManager* endMenuManager(Engine& engine);

    Ref<SaveManager> saveManager;
    Ref<GameManager> gameManager;  // of the current level, taken on every change to a level scene
    Ref<LoadingManager> loadingManager;
    Ref<GameObject> levelCompletePanel;
    Ref<GameObject> levelFailedPanel;
    std::vector<Ref<Text>> coinTexts;                // show the level's coins
    std::vector<Ref<GameObject>> lateactivebuttons;  // shown 2 s after a panel opens
    std::shared_ptr<SceneLayout> sceneLayout;        // menus, levels and the last level by build index

    // Save, show the coins and the result panel, and start the late-button reveal.
    void LevelCompleted();
    void LevelFailed();

    // Button actions.
    void GoToMainMenu();
    void GoToNextLevel();  // at the last level it only saves and hides
    void Retry();
    void GetDoubleReward();   // an advertisement doubles the level's coins; then the main menu
    void ContinueWithLife();  // an advertisement buys a new player in this level

    // Active scene changed: menu scenes hide both panels, levels give the new game manager.
    void OnGameScene(const Scene& current, const Scene& next);
    Sequence SetActiveLateActiveButton();

    void onCreate() override;
    void onSceneStart() override;
    void onDestroy() override;

  private:
    GameManager* level();  // the current level's manager
    void showResult(GameObject* shown, GameObject* hidden);
    void hidePanels();
    void setLateButtons(bool visible);
    void load(int buildIndex);
    void save();
    void showRewardedAd(bool& adShown);
    Subscription sceneChanged_;
};

}  // namespace tb
