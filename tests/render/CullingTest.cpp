// What the render system hands the backend: the meshes inside the camera's view and the shadow
// casters that can shade what it sees within the shadow distance. Gathered on the null backend.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/geometry/Primitives.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"

namespace {

using namespace tb;

class Culling : public ::testing::Test {
  protected:
    Engine engine;
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> cube = std::make_shared<Mesh>(primitives::box());

    void SetUp() override {
        engine.screenWidth = 160;
        engine.screenHeight = 120;
        GameObject* cam = engine.createObject("Camera");
        cam->tag = "MainCamera";
        camera = cam->addComponent<Camera>();  // at the origin looking along +z, 60 degrees high
    }

    MeshRenderer* box(vec3 position, vec3 scale = vec3(1), vec3 euler = vec3(0)) {
        GameObject* go = engine.createObject("Box");
        go->transform().setPosition(position);
        go->transform().setEulerAngles(euler);
        go->transform().setLocalScale(scale);
        go->addComponent<MeshFilter>()->setMesh(cube);
        return go->addComponent<MeshRenderer>();
    }

    const RenderFrame& gather() {
        engine.system<RenderSystem>().buildFrame(true);
        return engine.system<RenderSystem>().frame();
    }
    template <class List>
    static bool holds(const List& list, const MeshRenderer* r) {
        return std::any_of(list.begin(), list.end(), [&](auto& d) { return d.renderer == r; });
    }
};

TEST_F(Culling, OnlyMeshesWhoseBoxReachesIntoTheViewAreDrawn) {
    // At 5 m the view reaches 2.89 m up and 3.85 m to each side.
    struct Case {
        const char* what;
        vec3 position, scale, euler;
        bool drawn;
    };
    const Case cases[] = {
        {"in front", {0, 0, 5}, vec3(1), vec3(0), true},
        {"behind", {0, 0, -5}, vec3(1), vec3(0), false},
        {"far to the left", {-40, 0, 5}, vec3(1), vec3(0), false},
        {"above the view", {0, 12, 5}, vec3(1), vec3(0), false},
        {"across the left edge", {-4.2f, 0, 5}, vec3(1), vec3(0), true},
        {"past the far clip plane", {0, 0, 1200}, vec3(1), vec3(0), false},
        {"a floor whose centre is behind", {0, -1, -40}, {100, 0.1f, 100}, vec3(0), true},
        {"a beam turned so it reaches in from the side", {-11, 0, 3}, {0.2f, 0.2f, 20}, {0, 90, 0}, true},
        {"the same beam along the view, out to the side", {-11, 0, 3}, {0.2f, 0.2f, 20}, vec3(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshRenderer* r = box(c.position, c.scale, c.euler);
        EXPECT_EQ(holds(gather().meshes, r), c.drawn);
        engine.destroyImmediate(&r->gameObject());
    }
}

TEST_F(Culling, ShadowCastersAreThoseThatCanShadeTheViewWithinTheShadowDistance) {
    GameObject* sun = engine.createObject("Sun");
    sun->transform().setEulerAngles({90, 0, 0});  // shining straight down
    sun->addComponent<Light>();
    engine.system<RenderSystem>().settings().setShadowDistance(20);

    MeshRenderer* inView = box({0, 0, 8});
    MeshRenderer* overhead = box({0, 14, 8});  // above the view; its shadow falls into it
    MeshRenderer* beyond = box({0, 0, 60});    // seen, but past the shadow distance
    MeshRenderer* behind = box({0, 14, -10});  // its shadow falls behind the camera
    MeshRenderer* noCast = box({1.5f, 0, 8});
    noCast->castShadows = false;

    const RenderFrame& f = gather();
    EXPECT_TRUE(holds(f.shadowCasters, inView));
    EXPECT_TRUE(holds(f.shadowCasters, overhead));
    EXPECT_FALSE(holds(f.meshes, overhead));
    EXPECT_FALSE(holds(f.shadowCasters, beyond));
    EXPECT_TRUE(holds(f.meshes, beyond));
    EXPECT_FALSE(holds(f.shadowCasters, behind));
    EXPECT_FALSE(holds(f.shadowCasters, noCast));
    EXPECT_TRUE(holds(f.meshes, noCast));
    EXPECT_EQ(f.shadowMapSize, 1024) << "20 m of shadow at the density of 2048 texels over 50 m";

    engine.system<RenderSystem>().settings().setShadowDistance(50);
    EXPECT_EQ(gather().shadowMapSize, 2048);
    sun->getComponent<Light>()->shadows = false;
    EXPECT_TRUE(gather().shadowCasters.empty());
    EXPECT_EQ(gather().shadowMapSize, 0);
    sun->getComponent<Light>()->shadows = true;
    engine.system<RenderSystem>().settings().setShadowDistance(0);
    EXPECT_TRUE(gather().shadowCasters.empty());
    EXPECT_EQ(gather().shadowMapSize, 0);
}

TEST_F(Culling, AMeshSwappedOrGrownInPlaceIsCulledByItsNewBox) {
    // A small mesh to the left of the view, then one reaching into it.
    MeshRenderer* r = box({-6, 0, 5});
    EXPECT_FALSE(holds(gather().meshes, r));
    auto wide = std::make_shared<Mesh>(primitives::box({6, 1, 1}));
    r->gameObject().getComponent<MeshFilter>()->setMesh(wide);
    EXPECT_TRUE(holds(gather().meshes, r));

    auto grown = std::make_shared<Mesh>(primitives::box());
    r->gameObject().getComponent<MeshFilter>()->setMesh(grown);
    EXPECT_FALSE(holds(gather().meshes, r));
    grown->positions.push_back({4, 0, 0});  // a vertex reaching into the view
    EXPECT_TRUE(holds(gather().meshes, r));
}

}  // namespace
