// The store's stands draw the weapons from models/store_weapons.glb, loaded through the real store
// scene: every display names nodes the file has, the guns' cells wear their glow while the rest
// shows the model's own colours, the rapid gun reads longer than the gun, and each weapon is
// centred on the object the store turns, above its plinth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/GameDataFixture.h"
#include "level/StoreManager.h"
#include "platform/core/GameObject.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/geometry/Model.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace tbtest {
namespace {

using namespace tb;

constexpr const char* kModel = "models/store_weapons.glb";

class StoreDisplays : public GameDataFixture<> {
  protected:
    StoreDisplays() : GameDataFixture("tb_store_displays") {}

    void SetUp() override {
        GameDataFixture::SetUp();
        engine.scenes.loadScene(1);
        store = engine.findByPath("StoreManager")->getComponent<StoreManager>();
    }

    // Every display the store shows, in its catalogue order.
    std::vector<GameObject*> displays() const {
        std::vector<GameObject*> out;
        for (const auto& d : store->storeobjs) out.push_back(d.get());
        return out;
    }
    const ModelNode& node(const std::string& path) {
        const ModelNode* n = engine.findByPath(path)->getComponent<MeshFilter>()->modelNode();
        EXPECT_NE(n, nullptr) << path;
        return *n;
    }

    StoreManager* store = nullptr;
};

TEST_F(StoreDisplays, EveryDisplayDrawsOnlyNodesOfTheStoreWeaponsModel) {
    ASSERT_EQ(displays().size(), store->storeItems.size());
    for (GameObject* display : displays()) {
        ASSERT_NE(display, nullptr);
        auto filters = display->getComponentsInChildren<MeshFilter>(true);
        ASSERT_FALSE(filters.empty()) << display->name << " shows nothing";
        for (MeshFilter* f : filters) {
            SCOPED_TRACE(display->name + "/" + f->gameObject().name + " draws node \"" + f->nodeName + "\"");
            EXPECT_EQ(f->modelFile.key, kModel);
            EXPECT_TRUE(f->primitiveName().empty());
            const ModelNode* n = f->modelNode();
            ASSERT_NE(n, nullptr);
            EXPECT_GT(n->mesh->triangleCount(), 0u);
        }
    }
}

TEST_F(StoreDisplays, TheGunsCellsGlowAndEveryOtherPartShowsTheModelsColours) {
    struct Cells {
        const char* path;
        const char* glow;
    } cells[] = {{"Display2/Model/Cells", "records/materials/gun_glow.json"},
                 {"Display3/Model/Cells", "records/materials/store_glow_rapid.json"}};
    for (const Cells& c : cells) {
        SCOPED_TRACE(c.path);
        auto glow = dataLibrary(engine).record<Material>(engine, c.glow);
        GameObject* go = engine.findByPath(c.path);
        ASSERT_NE(go, nullptr);
        const auto& mesh = go->getComponent<MeshFilter>()->mesh();
        ASSERT_FALSE(mesh->submeshes.empty());
        for (size_t i = 0; i < mesh->submeshes.size(); ++i)
            EXPECT_EQ(go->getComponent<MeshRenderer>()->materialFor(i), glow.get());
    }
    for (GameObject* display : displays()) {
        for (MeshRenderer* r : display->getComponentsInChildren<MeshRenderer>(true)) {
            if (r->gameObject().name == "Cells") continue;
            SCOPED_TRACE(display->name + "/" + r->gameObject().name);
            const auto& mesh = r->gameObject().getComponent<MeshFilter>()->mesh();
            ASSERT_GT(mesh->submeshes.size(), 1u);  // a weapon of one colour lost its materials
            for (size_t i = 0; i < mesh->submeshes.size(); ++i)
                EXPECT_EQ(r->materialFor(i)->key.rfind(std::string(kModel) + "#", 0), 0u)
                    << r->materialFor(i)->key;
        }
    }
}

TEST_F(StoreDisplays, TheRapidGunIsLongerThanTheGunAndHasAColourItLacks) {
    const ModelNode& gun = node("Display2/Model");
    const ModelNode& rapid = node("Display3/Model");
    // Both lie along their own z, at one scale.
    EXPECT_GT(rapid.mesh->bounds().size().z, 1.2f * gun.mesh->bounds().size().z);
    EXPECT_NEAR(rapid.mesh->bounds().size().x, gun.mesh->bounds().size().x,
                0.2f * gun.mesh->bounds().size().x);
    bool accent = false;
    for (const ModelMaterial& m : rapid.materials) {
        bool shared = false;
        for (const ModelMaterial& g : gun.materials) shared = shared || g.name == m.name;
        accent = accent || !shared;
    }
    EXPECT_TRUE(accent);
}

TEST_F(StoreDisplays, EachWeaponIsCentredOnTheObjectTheStoreTurnsAndClearsItsPlinth) {
    int index = 0;
    for (GameObject* display : displays()) {
        SCOPED_TRACE(display->name);
        const vec3 pivot = display->transform().position();
        Bounds world{pivot, vec3(0)};
        bool first = true;
        for (MeshFilter* f : display->getComponentsInChildren<MeshFilter>(true)) {
            const glm::mat4 toWorld = f->transform().localToWorld();
            for (const vec3& p : f->mesh()->positions) {
                const vec3 w = vec3(toWorld * vec4(p, 1));
                if (first) world = Bounds{w, vec3(0)};
                first = false;
                world.encapsulate(w);
            }
        }
        ASSERT_FALSE(first);
        // Off its middle, a weapon swings wide of its stand as the shopper turns it.
        EXPECT_LT(glm::distance(world.center, pivot), 0.1f);
        GameObject* rim = engine.findByPath("Stand" + std::to_string(index++) + "/Rim");
        ASSERT_NE(rim, nullptr);
        EXPECT_GT(world.min().y, rim->transform().position().y + 0.05f);
        EXPECT_GT(world.size().y, 0.4f);  // big enough to read from the camera
    }
}

}  // namespace
}  // namespace tbtest
