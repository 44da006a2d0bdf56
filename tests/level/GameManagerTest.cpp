/*
 * Checks how a level's manager is found, made, replaced and informed, and how the longer-lived
 * services outlast scene loads. One fixture builds tiny scenes from JSON text; the other loads a
 * real level with its own preferences folder and steps it in frames of 1/60 second. Tests act on
 * the manager directly or through the level events, then read the outcome from the manager, the
 * level context, the coin text, the preferences or the probe's panel counts. In the level fixture,
 * the manager pointer and the player helper are valid only once the level has been loaded.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <limits>

#include "camera/CameraController.h"
#include "level/EndMenuManager.h"
#include "level/EndMenuProbe.h"
#include "level/GameManager.h"
#include "level/LoadingManager.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/render/Camera.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/ui/EventSystemObject.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "progress/SaveManager.h"
#include "records/SettingsPreset.h"
#include "settings/SettingsManager.h"
#include "world/LevelContext.h"
#include "world/LevelEvents.h"

namespace tb {
namespace {

// Only exact names count, and destroyed objects still in the engine's list are skipped, so a
// removed object cannot inflate the result.
int objectsNamed(Engine& e, std::string_view name) {
    int n = 0;
    for (auto& go : e.objects()) n += !go->destroyed() && go->name == name;
    return n;
}

class GameManagerTest : public ::testing::Test {
  protected:
    Engine engine;
    void SetUp() override { installData(engine, defaultDataRoot()); }
    // Takes a JSON array and makes its objects inside the scene replacement, so a second call in
    // the same test swaps the whole scene rather than adding to it.
    void scene(const char* objects) {
        engine.replaceScene([&] {
            for (auto& o : json::parse(objects)) instantiateJson(engine, o, "test scene");
        });
    }
};

// Hero and Decoy share the Player tag, but Decoy is inactive: a lookup that ignored activity could
// pick it. Pad fills all three references of PlayerInputs, and Eye carries both the camera and its
// controller.
constexpr const char* kLevel = R"([
  {"name": "Hero", "tag": "Player",
   "components": [{"type": "PlayerInputs", "inputPanel": "Pad", "joystick": "Pad", "lookpad": "Pad"}],
   "children": [
    {"name": "Pad", "components": [{"type": "VirtualJoystick"}, {"type": "LookPad"}]},
    {"name": "Eye", "tag": "MainCamera",
     "components": [{"type": "Camera"}, {"type": "CameraController", "playerInputs": "."}]}]},
  {"name": "Decoy", "tag": "Player", "active": false},
  {"name": "Post", "components": [{"type": "PostProcessVolume", "profile": "records/postprocess/level.json"}]}
])";

TEST_F(GameManagerTest, AccessorCreatesANamedManagerThatGathersTheSceneReferences) {
    scene(kLevel);
    // Shows that the manager found below was made by the accessor and not by the scene.
    ASSERT_EQ(objectsNamed(engine, "GameManager"), 0);
    GameManager* gm = GameManager::gameManager(engine);
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->gameObject().name, "GameManager");
    EXPECT_EQ(gm->Player.get(), engine.findByPath("Hero"));
    GameObject* eye = engine.findByPath("Hero/Eye");
    EXPECT_EQ(gm->MainCamera.get(), eye->getComponent<Camera>());
    EXPECT_EQ(gm->cameraController.get(), eye->getComponent<CameraController>());
    // Two missing profiles would also compare equal, so the null check that follows is what gives
    // this comparison its meaning.
    EXPECT_EQ(gm->volumeProfile, engine.findByPath("Post")->getComponent<PostProcessVolume>()->profile);
    ASSERT_NE(gm->volumeProfile, nullptr);
    // A second access returns the same manager instead of making another.
    EXPECT_EQ(GameManager::gameManager(engine), gm);
    EXPECT_EQ(objectsNamed(engine, "GameManager"), 1);
}

TEST_F(GameManagerTest, CreatesAnEventSystemOnlyWhenTheSceneHasNone) {
    scene(kLevel);
    GameManager::gameManager(engine);
    ASSERT_EQ(objectsNamed(engine, "EventSystem"), 1);
    GameObject* es = engine.findByName("EventSystem");
    EXPECT_NE(es->getComponent<EventSystemObject>(), nullptr);

    // Here the event system sits below another object, so the lookup has to find it at depth. The
    // final count of one also needs the event system made for the first scene to have gone with
    // that scene.
    scene(
        R"([{"name": "Menu", "children": [{"name": "EventSystem", "components": [{"type": "EventSystemObject"}]}]}])");
    GameManager::gameManager(engine)->TakeReferences();
    EXPECT_EQ(objectsNamed(engine, "EventSystem"), 1);
}

TEST_F(GameManagerTest, ADestroyedManagerIsReplacedAndTheNewestRegisteredWins) {
    scene(kLevel);
    GameManager* first = GameManager::gameManager(engine);
    // Destroyed at once, with no frame in between, so the very next access already has to make a
    // replacement.
    engine.destroyImmediate(&first->gameObject());
    GameManager* second = GameManager::gameManager(engine);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Player.get(), engine.findByPath("Hero"));

    // A manager placed later (a level's own, or one loaded with a new scene) takes over.
    GameManager* placed = engine.createObject("LevelManager")->addComponent<GameManager>();
    // No frame has run since the component was added: adding it is enough to register it.
    EXPECT_EQ(GameManager::gameManager(engine), placed);
}

TEST_F(GameManagerTest, TheRegisteredManagerAloneAnswersTheLevelEventsAndFillsTheContext) {
    scene(kLevel);
    GameManager* first = GameManager::gameManager(engine);
    GameManager* placed = engine.createObject("LevelManager")->addComponent<GameManager>();
    ASSERT_EQ(GameManager::gameManager(engine), placed);
    LevelEvents& events = LevelEvents::of(engine);
    // Both managers are alive when the events fire, so a count on the first one would mean that
    // unregistered managers answer too.
    events.coinsGained.invoke(3);
    events.enemyKilled.invoke();
    events.playerDied.invoke(vec3(1, 2, 3));
    EXPECT_EQ(placed->currentCoinAmount, 3);
    EXPECT_EQ(placed->currentEnemyKilled, 0);  // the scene has no enemies to count
    EXPECT_EQ(placed->respawnPoint, vec3(1, 2, 3));
    EXPECT_EQ(first->currentCoinAmount, 0);
    EXPECT_EQ(first->respawnPoint, vec3(0));
    // The older one taking its references again leaves the context to the registered one.
    engine.findByPath("Hero")->setActive(false);
    // With Hero switched off and Decoy inactive, the older manager finds no player. Had it written
    // to the shared context, the context's player would now be empty instead of Hero.
    first->TakeReferences();
    EXPECT_EQ(first->Player.get(), nullptr);  // no active player now
    EXPECT_EQ(LevelContext::of(engine).Player.get(), engine.findByPath("Hero"));
    // A destroyed manager's handlers are gone with it.
    engine.destroyImmediate(&placed->gameObject());
    // The one handler left belongs to the older manager, which is still alive.
    EXPECT_EQ(events.coinsGained.count(), 1);
}

TEST_F(GameManagerTest, MissingSceneObjectsLeaveTheirReferencesEmpty) {
    scene(R"([{"name": "Floor"}])");
    GameManager* gm = GameManager::gameManager(engine);
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->Player);
    EXPECT_FALSE(gm->MainCamera);
    EXPECT_FALSE(gm->cameraController);
    EXPECT_EQ(gm->volumeProfile, nullptr);
}

// Level 1 (build index 2) as the game loads it, with its placed manager and player, and the
// preferences in a folder of the test's own.
class GameManagerLevel : public ::testing::Test {
  protected:
    // The process id and test name keep runs side by side, and tests within one run, from sharing
    // stored preferences.
    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                   ("tb_gm_" + std::to_string(::getpid()) + "_" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine engine;
    GameManager* gm = nullptr;
    tbtest::EndMenuProbe probe;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        installData(engine, defaultDataRoot());
        setPersistentFolder(engine, folder.string());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void loadLevel() {
        engine.scenes.loadScene(2);
        engine.frame(1 / 60.0f);
        gm = GameManager::gameManager(engine);
        ASSERT_EQ(gm->gameObject().name, "GameManager");
        ASSERT_NE(gm->saveManager.get(), nullptr);
        // The first look only supplies panels where the menu has none and counts nothing for them.
        // Without it, an opening during the test would find no panel to show.
        probe.look(engine);
    }
    void seconds(float s) {
        // Rounds to the nearest whole frame, so 1.05 seconds gives 63 frames even if the product
        // falls slightly short of 63.
        for (int i = 0; i < int(s * 60 + 0.5f); ++i) engine.frame(1 / 60.0f);
    }
    // Returns the running total of openings, not whether a panel is open now. A look checks and
    // closes both panels, so asking about one kind still records the other.
    int completedShown() {
        probe.look(engine);
        return probe.completed;
    }
    int failedShown() {
        probe.look(engine);
        return probe.failed;
    }
    // Looks the player up through the manager on each call, so after a continue it yields the new
    // player.
    PlayerController& player() { return *gm->Player->getComponent<PlayerController>(); }
    std::string coinText() {
        return engine.findByPath("Player/Canvas/Hud/CoinText")->getComponent<Text>()->text;
    }
};

TEST_F(GameManagerLevel, TheLastKillCompletesTheLevelOnceAndTheEndMenuFollowsTwoSecondsLater) {
    loadLevel();
    // Replaces the level's own enemy count, so two reported kills are enough to finish it.
    gm->enemyAIs = 2;
    gm->EnemyKilled();
    EXPECT_FALSE(gm->levelCompleted);
    gm->EnemyKilled();
    EXPECT_TRUE(gm->levelCompleted);
    gm->EnemyKilled();  // a second report of the last kill
    EXPECT_EQ(gm->currentEnemyKilled, 2);
    seconds(1);
    EXPECT_EQ(completedShown(), 0);
    // Dying in between shows no failure.
    player().TakeDamage(1000, vec3(0));
    EXPECT_TRUE(player().died);
    EXPECT_EQ(failedShown(), 0);
    // Together with the earlier second this makes 123 frames, or 2.05 seconds, just past the
    // two-second delay.
    seconds(1.05f);
    EXPECT_EQ(completedShown(), 1);
    // The previous look closed the panel, so a second opening in these three seconds would raise
    // the total to 2.
    seconds(3);
    EXPECT_EQ(completedShown(), 1);
    EXPECT_EQ(failedShown(), 0);
}

TEST_F(GameManagerLevel, CompletingLevelOneUnlocksLevelTwoOnlyWhenItIsTheHighestUnlocked) {
    struct Case {
        int currentLevel, after;
    };
    for (Case c : {Case{1, 2}, Case{2, 2}, Case{3, 3}}) {
        SCOPED_TRACE(c.currentLevel);
        loadLevel();
        SaveManager& save = *gm->saveManager.get();
        // Leaves room above every case, so the top level is not what holds the value back.
        save.maxLevel = 5;
        save.currentLevel = c.currentLevel;
        gm->enemyAIs = 1;
        gm->EnemyKilled();
        seconds(2.05f);
        EXPECT_EQ(save.currentLevel, c.after);
        // The stored number is one below the level: unlocking level 2 stores 1. When nothing was
        // unlocked the key is absent and the default of -1 comes back.
        EXPECT_EQ(preferences(engine).getInt("Level", -1), c.after == c.currentLevel ? -1 : c.after - 1);
        // Clears the stored level, or the next case would read 1 where it expects no entry.
        preferences(engine).deleteAll();
    }
}

TEST_F(GameManagerLevel, CoinTextsStartAtZeroWhateverTheBalanceAndCountTheLevelsCoins) {
    // Stored before the level loads, so the balance is there to be read. The level's coins then
    // count from 0 to 7 while the balance goes from 50 to 57.
    preferences(engine).setInt("Coin", 50);
    loadLevel();
    EXPECT_EQ(coinText(), "0");
    EXPECT_EQ(gm->saveManager->currentCoinamount, 50);
    gm->SaveCoins(5);
    gm->SaveCoins(2);
    EXPECT_EQ(gm->currentCoinAmount, 7);
    EXPECT_EQ(coinText(), "7");
    EXPECT_EQ(preferences(engine).getInt("Coin"), 57);
    EXPECT_EQ(gm->saveManager->currentCoinamount, 57);
}

TEST_F(GameManagerLevel, ContinuingPutsANewPlayerAtTheFallVolumesPointThenAtTheBody) {
    loadLevel();
    gm->saveManager->playerTemplate = TemplateRef{"templates/player.json"};
    auto preset = std::make_shared<SettingsPreset>();
    // Gives the new camera a setting that can be checked: its post-processing must be off after
    // each continue.
    preset->usePostProcessing = false;
    SettingsManager::settingsManager(engine)->settingsPreset = preset;
    gm->SaveCoins(3);

    struct Death {
        vec3 respawn;  // the zero vector: where the body lies
    };
    for (Death d : {Death{vec3(3, 2, 4)}, Death{vec3(0)}}) {
        SCOPED_TRACE(d.respawn.x);
        GameObject* dead = gm->Player.get();
        ASSERT_NE(dead, nullptr);
        // Puts the body at a known spot away from the first respawn point. The first round must
        // ignore it and use (3, 2, 4); the second, with a zero vector, must use it.
        dead->transform().setPosition({-1, 1.5f, 2});
        player().TakeDamage(100, d.respawn);
        EXPECT_EQ(gm->respawnPoint, d.respawn);
        gm->RestartReferences();
        EXPECT_FALSE(dead->activeSelf());
        GameObject* fresh = gm->Player.get();
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(fresh, dead);
        EXPECT_EQ(fresh->transform().position(), d.respawn == vec3(0) ? vec3(-1, 1.5f, 2) : d.respawn);
        EXPECT_EQ(player().currentHealth, player().totalHealth);
        EXPECT_FALSE(player().died);
        GameObject* eye = fresh->transform().find("Camera");
        EXPECT_EQ(gm->MainCamera.get(), eye->getComponent<Camera>());
        EXPECT_EQ(gm->cameraController.get(), eye->getComponent<CameraController>());
        EXPECT_FALSE(gm->MainCamera->renderPostProcessing);
        // The old player's text has to be dropped, not kept beside the new one, or the list would
        // hold two.
        ASSERT_EQ(gm->cointexts.size(), 1u);
        EXPECT_EQ(&gm->cointexts[0]->gameObject(), fresh->transform().find("Canvas/Hud/CoinText"));
        EXPECT_EQ(gm->cointexts[0]->text, "3");
        engine.frame(1 / 60.0f);
        // The actors read the new player and camera from the level context.
        const LevelContext& level = LevelContext::of(engine);
        EXPECT_EQ(level.Player.get(), fresh);
        EXPECT_EQ(level.MainCamera.get(), gm->MainCamera.get());
        EXPECT_EQ(level.cameraController.get(), gm->cameraController.get());
    }
}

// Long-lived services: made on first access, kept across scene loads, and a later one (a scene's
// own copy) destroys itself.
template <class T>
void checkLongLived(Engine& engine, T* (*accessor)(Engine&), const char* name) {
    SCOPED_TRACE(name);
    T* first = accessor(engine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name, name);
    engine.scenes.loadScene(0);
    EXPECT_EQ(accessor(engine), first);
    // Held through a Ref, which reads as empty once the component is destroyed; a raw pointer
    // could not be tested after that.
    Ref<T> later(engine.createObject(std::string(name) + "Copy")->template addComponent<T>());
    engine.frame(1 / 60.0f);
    EXPECT_FALSE(later);
    EXPECT_EQ(accessor(engine), first);
    // The copy has a different name, so this counts only the original and shows that the scene
    // load made no second one.
    EXPECT_EQ(objectsNamed(engine, name), 1);
}

TEST_F(GameManagerLevel, SaveEndMenuAndSettingsServicesLiveThroughSceneLoadsAndDropLaterCopies) {
    checkLongLived<SaveManager>(engine, &SaveManager::saveManager, "SaveManager");
    checkLongLived<EndMenuManager>(engine, &EndMenuManager::endMenuManager, "EndMenuManager");
    checkLongLived<LoadingManager>(engine, &LoadingManager::loadingManager, "LoadingManager");
    checkLongLived<SettingsManager>(engine, &SettingsManager::settingsManager, "SettingsManager");
}

TEST_F(GameManagerLevel, TheSaveManagerReadsTheStoredBalanceAndLevelAndKeepsTheLevelWithinItsRange) {
    // Both values are stored before the first access, because the manager made there reads them.
    // The stored level 6 becomes level 7.
    preferences(engine).setInt("Coin", -4);
    preferences(engine).setInt("Level", 6);
    SaveManager& save = *SaveManager::saveManager(engine);
    EXPECT_EQ(save.currentCoinamount, 0) << "a debt reads back as no coins";
    EXPECT_EQ(save.currentLevel, 7) << "a manager without a last level has no top";
    save.maxLevel = 7;
    // Already at the top level, so neither the level nor its stored value may move.
    save.IncreaseLevel();
    EXPECT_EQ(save.currentLevel, 7);
    EXPECT_EQ(preferences(engine).getInt("Level"), 6);
    // The manager still holds 0 coins while the store is one short of the largest int. Ending at
    // that maximum shows that the sum starts from the stored balance and stops at the limit
    // instead of overflowing.
    preferences(engine).setInt("Coin", std::numeric_limits<int>::max() - 1);
    save.SaveCoins(10);
    EXPECT_EQ(save.currentCoinamount, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace tb
