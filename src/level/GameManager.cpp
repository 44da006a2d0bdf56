#include "level/GameManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "camera/CameraController.h"
#include "enemies/EnemyAI.h"
#include "level/EndMenuManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/ui/EventSystemObject.h"
#include "platform/ui/Text.h"
#include "progress/SaveManager.h"
#include "records/SceneLayout.h"
#include "settings/SettingsManager.h"
#include "world/LevelContext.h"
#include "world/LevelEvents.h"

namespace tb {

namespace {
// Seconds of game time from the last kill to the end menu, and from a continue to the enemies' new aim.
constexpr float kLevelCompletedDelay = 2;
constexpr float kUpdateEnemiesDelay = 2;
}  // namespace

Ref<GameManager>& GameManager::instance(Engine& engine) { return serviceSlot<GameManager>(engine); }

GameManager* GameManager::gameManager(Engine& engine) {
    return serviceInstance<GameManager>(engine, "GameManager");
}

namespace {
// Actors that need the level's context before any manager exists get one made, as they did
// when they asked the manager itself.
const bool providerInstalled =
    (LevelContext::setManagerProvider([](Engine& engine) { GameManager::gameManager(engine); }), true);
}  // namespace

void GameManager::onCreate() {
    instance(engine()) = this;
    if (!sceneLayout) sceneLayout = std::make_shared<SceneLayout>();
    LevelEvents& events = LevelEvents::of(engine());
    // Only the registered manager runs the level; an older one still alive stays quiet.
    coinsGained_ = events.coinsGained.subscribe(*this, [this](int coins) {
        if (instance(engine()) == this) SaveCoins(coins);
    });
    enemyKilled_ = events.enemyKilled.subscribe(*this, [this] {
        if (instance(engine()) == this) EnemyKilled();
    });
    playerDied_ = events.playerDied.subscribe(*this, [this](vec3 respawnAt) {
        if (instance(engine()) != this) return;
        LevelFailed();
        respawnPoint = respawnAt;
    });
    TakeReferences();
}

void GameManager::publish() {
    if (instance(engine()) != this) return;
    LevelContext& context = LevelContext::of(engine());
    context.Player = Player;
    context.MainCamera = MainCamera;
    context.cameraController = cameraController;
    context.volumeProfile = volumeProfile;
}

void GameManager::onSceneStart() {
    saveManager = SaveManager::saveManager(engine());
    endMenu = EndMenuManager::endMenuManager(engine());
    // A level started on its own (not from the main menu) still gets the settings panel's manager.
    SettingsManager::settingsManager(engine());
    showCoins();
}

void GameManager::takePlayerAndCamera() {
    Engine& e = engine();
    Player = e.findWithTag("Player");
    GameObject* cam = e.findWithTag("MainCamera");
    MainCamera = cam ? cam->getComponent<Camera>() : nullptr;
    cameraController = cam ? cam->getComponent<CameraController>() : nullptr;
    publish();
}

void GameManager::takeVolumeProfile() {
    auto* volume = engine().findComponent<PostProcessVolume>();
    volumeProfile = volume ? volume->profile : nullptr;
    publish();
}

void GameManager::takeCoinTexts() {
    // Emptied first, since a continue runs this again and would otherwise list the same texts
    // twice.
    cointexts.clear();
    for (GameObject* go : engine().findAllWithTag("CoinText"))
        if (Text* text = go->getComponent<Text>()) cointexts.emplace_back(text);
}

void GameManager::showCoins() {
    const std::string shown = std::to_string(currentCoinAmount);
    for (auto& ref : cointexts)
        if (Text* text = ref.get()) text->text = shown;
}

void GameManager::TakeReferences() {
    takePlayerAndCamera();
    takeVolumeProfile();
    enemyAIs = int(engine().findComponents<EnemyAI>().size());
    // Without an "EventSystem" object the level's interface would receive no touches.
    EventSystemObject::ensure(engine());
    takeCoinTexts();
}

// The sum is made in 64 bits: at 2147483640, adding 10 gives 2147483647. The stored balance
// receives the coin as passed, and the texts are redrawn last so they show the new count.
void GameManager::SaveCoins(int coin) {
    // Held within 32 bits instead of wrapping.
    currentCoinAmount = int(std::clamp<int64_t>(
        int64_t(currentCoinAmount) + coin, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (SaveManager* save = saveManager.get()) save->SaveCoins(coin);
    showCoins();
}

void GameManager::EnemyKilled() {
    // Kills beyond the counted enemies cannot push the count past them.
    currentEnemyKilled = std::min(std::max(currentEnemyKilled, 0) + 1, enemyAIs);
    // With 3 enemies the count runs 1, 2, 3, and a fourth call stays at 3; it reaches ClearedLevel
    // again, where levelCompleted stops it.
    if (currentEnemyKilled == enemyAIs) ClearedLevel();
}

void GameManager::ClearedLevel() {
    if (levelCompleted) return;
    // Set before the delay starts, so a second call starts no second sequence and a death during
    // the wait opens no failure panel.
    levelCompleted = true;
    startSequence(LevelCompleted());
}

Sequence GameManager::LevelCompleted() {
    co_await WaitSeconds{kLevelCompletedDelay};
    if (EndMenuManager* menu = endMenu.get()) menu->LevelCompleted();
    // Replaying an earlier level unlocks nothing.
    const int level = sceneLayout->levelNumber(engine().scenes.activeScene().buildIndex);
    SaveManager* save = saveManager.get();
    if (save && level >= save->currentLevel) save->IncreaseLevel();
}

void GameManager::LevelFailed() {
    if (levelCompleted) return;
    if (EndMenuManager* menu = endMenu.get()) menu->LevelFailed();
}

void GameManager::RestartReferences() {
    GameObject* old = Player.get();
    SaveManager* save = saveManager.get();
    // Without the dead body or a template to make the new player from, the level stays as it is.
    if (!old || !save || save->playerTemplate.empty()) return;
    old->setActive(false);
    const vec3 spawn = respawnPoint == vec3(0) ? old->transform().position() : respawnPoint;
    instantiate(engine(), save->playerTemplate, spawn);
    takePlayerAndCamera();
    takeCoinTexts();
    takeVolumeProfile();
    startSequence(UpdateEnemys());
    showCoins();
    SettingsManager::settingsManager(engine())->UpdateCameraPostProcessing();
}

Sequence GameManager::UpdateEnemys() {
    co_await WaitSeconds{kUpdateEnemiesDelay};
    publish();
    // Enemies keep aiming at the deactivated player until now.
    for (EnemyAI* enemy : engine().findComponents<EnemyAI>()) enemy->UpdateReferences();
}

TB_REGISTER(GameManager) {
    t.property<Ref<GameManager>>(
        "instance", [](const GameManager& self) { return GameManager::instance(self.engine()); },
        [](GameManager& self, Ref<GameManager> v) { GameManager::instance(self.engine()) = v; });
    t.field("levelCompleted", &GameManager::levelCompleted);
    t.field("saveManager", &GameManager::saveManager);
    t.field("endMenu", &GameManager::endMenu);
    t.field("currentEnemyKilled", &GameManager::currentEnemyKilled);
    t.field("enemyAIs", &GameManager::enemyAIs);
    t.field("currentCoinAmount", &GameManager::currentCoinAmount);
    t.field("Player", &GameManager::Player);
    t.field("MainCamera", &GameManager::MainCamera);
    t.field("cameraController", &GameManager::cameraController);
    t.field("respawnPoint", &GameManager::respawnPoint);
    t.field("volumeProfile", &GameManager::volumeProfile);
    t.field("cointexts", &GameManager::cointexts);
    t.field("sceneLayout", &GameManager::sceneLayout);
    t.method("TakeReferences", &GameManager::TakeReferences);
    t.method("SaveCoins", &GameManager::SaveCoins);
    t.method("EnemyKilled", &GameManager::EnemyKilled);
    t.method("ClearedLevel", &GameManager::ClearedLevel);
    t.method("LevelCompleted", &GameManager::LevelCompleted);
    t.method("LevelFailed", &GameManager::LevelFailed);
    t.method("RestartReferences", &GameManager::RestartReferences);
    t.method("UpdateEnemys", &GameManager::UpdateEnemys);
}

}  // namespace tb
