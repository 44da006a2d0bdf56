#pragma once
// State and shared references of the level being played: the enemy count and kills, the coins of
// this level, whether it is completed, and the player, camera and post-processing references many
// components need. One per level scene, reached through gameManager(); the newest one created wins.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class Engine;
class Camera;
class CameraController;
class EndMenuManager;
class GameObject;
class SaveManager;
class SceneLayout;
class Text;
class VolumeProfile;

class GameManager : public Component {
  public:
    static Ref<GameManager>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes a "GameManager" object in the current scene when there is none.
    static GameManager* gameManager(Engine& engine);

    bool levelCompleted = false;             // set once by the last kill; blocks a later failure
    Ref<SaveManager> saveManager;            // taken when the scene starts
    Ref<EndMenuManager> endMenu;             // taken when the scene starts
    int currentEnemyKilled = 0;              // 0..enemyAIs
    int enemyAIs = 0;                        // enemies counted when the manager was created
    int currentCoinAmount = 0;               // coins gained in this level
    Ref<GameObject> Player;                  // the active object tagged "Player"
    Ref<Camera> MainCamera;                  // camera of the active object tagged "MainCamera"
    Ref<CameraController> cameraController;  // on that same object
    vec3 respawnPoint{0};                    // where a continued game puts the player; zero: at the body
    std::shared_ptr<VolumeProfile> volumeProfile;  // of the first post-processing volume in the scene
    std::vector<Ref<Text>> cointexts;              // every active text tagged "CoinText"
    std::shared_ptr<SceneLayout> sceneLayout;      // which build index is which level

    void TakeReferences();
    // Adds coins to this level's count and to the stored balance.
    void SaveCoins(int coin);
    // One enemy died; the last one completes the level.
    void EnemyKilled();
    void ClearedLevel();
    // Two seconds after the last kill: the end menu, and the next level unlocked.
    Sequence LevelCompleted();
    // The player died: the end menu shows the failure unless the level was completed.
    void LevelFailed();
    // Continue after death: a new player from the template at the respawn point or the body.
    void RestartReferences();
    // Two seconds after a continue, enemies re-read the player and camera references.
    Sequence UpdateEnemys();

    void onCreate() override;
    void onSceneStart() override;

  private:
    void takePlayerAndCamera();
    void takeVolumeProfile();
    // Copies the references the actors share into the level context, when this is the manager.
    void publish();
    void takeCoinTexts();
    void showCoins();

    Subscription coinsGained_, enemyKilled_, playerDied_;
};

}  // namespace tb
