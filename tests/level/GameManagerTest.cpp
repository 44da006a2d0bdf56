#include <gtest/gtest.h>

#include "camera/CameraController.h"
#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/render/Camera.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/ui/EventSystemObject.h"

namespace tb {
namespace {

int objectsNamed(Engine& e, std::string_view name) {
    int n = 0;
    for (auto& go : e.objects()) n += !go->destroyed() && go->name == name;
    return n;
}

class GameManagerTest : public ::testing::Test {
  protected:
    Engine engine;
    void SetUp() override { installData(engine, defaultDataRoot()); }
    void scene(const char* objects) {
        engine.replaceScene([&] {
            for (auto& o : json::parse(objects)) instantiateJson(engine, o, "test scene");
        });
    }
};

constexpr const char* kLevel = R"([
  {"name": "Hero", "tag": "Player", "children": [
    {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "CameraController"}]}]},
  {"name": "Decoy", "tag": "Player", "active": false},
  {"name": "Post", "components": [{"type": "PostProcessVolume", "profile": "records/postprocess/level.json"}]}
])";

TEST_F(GameManagerTest, AccessorCreatesANamedManagerThatGathersTheSceneReferences) {
    scene(kLevel);
    ASSERT_EQ(objectsNamed(engine, "GameManager"), 0);
    GameManager* gm = GameManager::gameManager();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->gameObject().name, "GameManager");
    EXPECT_EQ(gm->Player.get(), engine.findByPath("Hero"));
    GameObject* eye = engine.findByPath("Hero/Eye");
    EXPECT_EQ(gm->MainCamera.get(), eye->getComponent<Camera>());
    EXPECT_EQ(gm->cameraController.get(), eye->getComponent<CameraController>());
    EXPECT_EQ(gm->volumeProfile, engine.findByPath("Post")->getComponent<PostProcessVolume>()->profile);
    ASSERT_NE(gm->volumeProfile, nullptr);
    // A second access returns the same manager instead of making another.
    EXPECT_EQ(GameManager::gameManager(), gm);
    EXPECT_EQ(objectsNamed(engine, "GameManager"), 1);
}

TEST_F(GameManagerTest, CreatesAnEventSystemOnlyWhenTheSceneHasNone) {
    scene(kLevel);
    GameManager::gameManager();
    ASSERT_EQ(objectsNamed(engine, "EventSystem"), 1);
    GameObject* es = engine.findByName("EventSystem");
    EXPECT_NE(es->getComponent<EventSystemObject>(), nullptr);

    scene(
        R"([{"name": "Menu", "children": [{"name": "EventSystem", "components": [{"type": "EventSystemObject"}]}]}])");
    GameManager::gameManager()->TakeReferences();
    EXPECT_EQ(objectsNamed(engine, "EventSystem"), 1);
}

TEST_F(GameManagerTest, ADestroyedManagerIsReplacedAndTheNewestRegisteredWins) {
    scene(kLevel);
    GameManager* first = GameManager::gameManager();
    engine.destroyImmediate(&first->gameObject());
    GameManager* second = GameManager::gameManager();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Player.get(), engine.findByPath("Hero"));

    // A manager placed later (a level's own, or one loaded with a new scene) takes over.
    GameManager* placed = engine.createObject("LevelManager")->addComponent<GameManager>();
    EXPECT_EQ(GameManager::gameManager(), placed);
}

TEST_F(GameManagerTest, MissingSceneObjectsLeaveTheirReferencesEmpty) {
    scene(R"([{"name": "Floor"}])");
    GameManager* gm = GameManager::gameManager();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->Player);
    EXPECT_FALSE(gm->MainCamera);
    EXPECT_FALSE(gm->cameraController);
    EXPECT_EQ(gm->volumeProfile, nullptr);
}

}  // namespace
}  // namespace tb
