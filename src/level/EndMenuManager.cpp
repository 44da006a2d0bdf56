/*
 * Runs the result screens shown when a level ends. A result saves progress, writes the coin count,
 * swaps the panels and starts a timer for the late buttons; the button handlers then save or show
 * an advert and load a scene or resume play. The menu registers as a long-lived service, so it
 * must replace its cached level manager whenever the active scene changes.
 */
#include "level/EndMenuManager.h"

#include <string>

#include "level/GameManager.h"
#include "level/LoadingManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/ui/Text.h"
#include "progress/SaveManager.h"
#include "records/SceneLayout.h"

namespace tb {

namespace {
// Seconds of game time from a result panel opening to its late buttons appearing.
constexpr float kLateButtonDelay = 2;
constexpr int kMainMenuScene = 0;  // build index of the main menu
}  // namespace

Ref<EndMenuManager>& EndMenuManager::instance(Engine& engine) { return serviceSlot<EndMenuManager>(engine); }

EndMenuManager* EndMenuManager::endMenuManager(Engine& engine) {
    return serviceInstance<EndMenuManager>(engine, "EndMenuManager");
}

void EndMenuManager::onCreate() {
    // When registration is refused, this object is not the serving menu and its set-up is skipped.
    if (!registerLongLivedService(*this)) return;
    // Guarantees a layout, so the handlers below use sceneLayout without a null test.
    if (!sceneLayout) sceneLayout = std::make_shared<SceneLayout>();
    hidePanels();
    setLateButtons(false);
}

void EndMenuManager::onSceneStart() {
    saveManager = SaveManager::saveManager(engine());
    loadingManager = LoadingManager::loadingManager(engine());
    // The callback captures this object, so onDestroy drops the subscription.
    sceneChanged_ = engine().scenes.activeSceneChanged.subscribe(
        *this, [this](const std::pair<Scene, Scene>& change) { OnGameScene(change.first, change.second); });
}

void EndMenuManager::onDestroy() { sceneChanged_.reset(); }

GameManager* EndMenuManager::level() {
    // A menu made after its level was switched in has not heard of that level's manager.
    if (!gameManager) gameManager = GameManager::instance(engine());
    // May be null, so callers test it; showResult then prints 0 coins.
    return gameManager.get();
}

void EndMenuManager::showResult(GameObject* shown, GameObject* hidden) {
    save();
    GameManager* gm = level();
    const int coins = gm ? gm->currentCoinAmount : 0;
    const std::string text = std::to_string(coins);
    for (auto& ref : coinTexts)
        if (Text* t = ref.get()) t->text = text;
    // The other panel closes first, so the two results are never open together.
    if (hidden) hidden->setActive(false);
    if (shown) shown->setActive(true);
    startSequence(SetActiveLateActiveButton());
}

void EndMenuManager::LevelCompleted() { showResult(levelCompletePanel.get(), levelFailedPanel.get()); }

void EndMenuManager::LevelFailed() { showResult(levelFailedPanel.get(), levelCompletePanel.get()); }

Sequence EndMenuManager::SetActiveLateActiveButton() {
    // The wait follows game time: at a time scale of 0.5 the buttons take four real seconds.
    co_await WaitSeconds{kLateButtonDelay};
    setLateButtons(true);
}

void EndMenuManager::GoToMainMenu() {
    save();
    // The time scale belongs to the engine, not to a scene, so a value of 0 would carry over and
    // leave the menu frozen.
    engine().time.timeScale = 1;
    hidePanels();
    load(kMainMenuScene);
}

void EndMenuManager::GoToNextLevel() {
    save();
    hidePanels();
    const int current = engine().scenes.activeScene().buildIndex;
    // The layout judges from the current index and the scene count whether a level follows, before
    // current + 1 is used as a build index.
    if (!sceneLayout->hasNextLevel(current, engine().scenes.sceneCountInBuildSettings())) return;
    load(current + 1);
}

void EndMenuManager::Retry() {
    save();
    hidePanels();
    // Loading the active scene by its own index starts the same level afresh.
    load(engine().scenes.activeScene().buildIndex);
}

void EndMenuManager::GetDoubleReward() {
    // Ends the pending late-button wait, since this screen is about to close.
    stopAllSequences();
    // Starts false, so a call that leaves it untouched counts as no advert shown.
    bool adShown = false;
    showRewardedAd(adShown);
    // A Coin passes 1 for each pickup; here the level's whole amount goes in again, so 30
    // collected coins bring 30 more. The main menu loads with or without the advert.
    if (adShown)
        if (GameManager* gm = level()) gm->SaveCoins(gm->currentCoinAmount);
    hidePanels();
    load(kMainMenuScene);
}

void EndMenuManager::ContinueWithLife() {
    save();
    stopAllSequences();
    bool adShown = false;
    showRewardedAd(adShown);
    if (!adShown) return;  // the failed panel stays open
    // No scene is loaded on this path: the running level carries on with its manager refreshed,
    // and the panels close after that.
    if (GameManager* gm = level()) gm->RestartReferences();
    hidePanels();
}

void EndMenuManager::OnGameScene(const Scene&, const Scene&) {
    // Asks the engine for the active scene, so the event's two arguments go unused.
    if (sceneLayout->isMenu(engine().scenes.activeScene().buildIndex)) {
        hidePanels();
        return;
    }
    // The cached manager belongs to the level just left, so it is replaced even when it is set.
    // The late buttons are hidden again for this level's result.
    gameManager = GameManager::gameManager(engine());
    setLateButtons(false);
}

void EndMenuManager::hidePanels() {
    if (GameObject* p = levelFailedPanel.get()) p->setActive(false);
    if (GameObject* p = levelCompletePanel.get()) p->setActive(false);
}

void EndMenuManager::setLateButtons(bool visible) {
    for (auto& ref : lateactivebuttons)
        if (GameObject* b = ref.get()) b->setActive(visible);
}

void EndMenuManager::load(int buildIndex) {
    // Looked up on demand, which also covers a handler called before onSceneStart has filled the
    // reference.
    if (!loadingManager) loadingManager = LoadingManager::loadingManager(engine());
    loadingManager->LoadScene(buildIndex);
}

void EndMenuManager::save() {
    if (!saveManager) saveManager = SaveManager::saveManager(engine());
    saveManager->Save();
}

void EndMenuManager::showRewardedAd(bool& adShown) {
    if (!saveManager) saveManager = SaveManager::saveManager(engine());
    saveManager->ShowRewardedAd(adShown);
}

TB_REGISTER(EndMenuManager) {
    t.property<Ref<EndMenuManager>>(
        "instance", [](const EndMenuManager& self) { return EndMenuManager::instance(self.engine()); },
        nullptr);
    t.field("saveManager", &EndMenuManager::saveManager);
    t.field("gameManager", &EndMenuManager::gameManager);
    t.field("loadingManager", &EndMenuManager::loadingManager);
    // The two panels are the only required fields; the service references are looked up in code
    // and a missing layout gets a default.
    t.field("levelCompletePanel", &EndMenuManager::levelCompletePanel).required();
    t.field("levelFailedPanel", &EndMenuManager::levelFailedPanel).required();
    t.field("coinTexts", &EndMenuManager::coinTexts);
    t.field("lateactivebuttons", &EndMenuManager::lateactivebuttons);
    t.field("sceneLayout", &EndMenuManager::sceneLayout);
    t.method("LevelCompleted", &EndMenuManager::LevelCompleted);
    t.method("LevelFailed", &EndMenuManager::LevelFailed);
    t.method("GoToMainMenu", &EndMenuManager::GoToMainMenu);
    t.method("GoToNextLevel", &EndMenuManager::GoToNextLevel);
    t.method("Retry", &EndMenuManager::Retry);
    t.method("GetDoubleReward", &EndMenuManager::GetDoubleReward);
    t.method("ContinueWithLife", &EndMenuManager::ContinueWithLife);
    t.method("SetActiveLateActiveButton", &EndMenuManager::SetActiveLateActiveButton);
}

}  // namespace tb
