/*
 * Loads levels from JSON files and checks that activating a scene bakes its colliders and jump
 * links and seats its agents, and that a scene without navigation settings ends up with no mesh.
 * SetUp writes a small project to a temporary folder and installs it in the engine, after which
 * loadScene picks a scene by its place in build.json. The dump and set helpers reach component
 * fields by name through the Registry, as JSON values, and not through the C++ members.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/data/DataLibrary.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSystem.h"

namespace {

using namespace tb;
namespace fs = std::filesystem;

// Two box platforms split by a 2 m gap, joined by a jump link; their tops lie at y = 1.345,
// off the bake's 0.1 m height grid, so only a snap to the physics ground puts agents on them.
constexpr const char* kLinkedLevel = R"({"objects": [
  {"name": "PlatformA", "position": [0, 0.87, -5.5], "scale": [10, 0.95, 9], "components": [{"type": "BoxCollider"}]},
  {"name": "PlatformB", "position": [0, 0.87, 5.5], "scale": [10, 0.95, 9], "components": [{"type": "BoxCollider"}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSettings", "agentRadius": 0.5,
    "jumpLinks": [{"start": [0, 1.345, -1.6], "end": [0, 1.345, 1.6], "radius": 0.5, "bidirectional": true}]}]},
  {"name": "Enemy", "position": [0, 1.345, -6], "components": [{"type": "NavMeshAgent", "speed": 4, "stoppingDistance": 1}]}
]})";

// The floor has a collider, but there is no NavMeshSettings component, and that is what leaves
// this scene without a mesh.
constexpr const char* kLevelWithoutSettings = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20], "components": [{"type": "BoxCollider"}]},
  {"name": "Enemy", "position": [2, 0, 2], "components": [{"type": "NavMeshAgent"}]}
]})";

struct NoReferences : ReadContext {
    using ReadContext::ReadContext;
    // The callback is never called; a field that refers to an object ends in a failure here, so
    // set is for plain values only.
    void resolveObject(const std::string& ref, std::function<void(GameObject*)>) override {
        fail("no objects");
    }
};

struct NavMeshScene : ::testing::Test {
    // The process id keeps test programs running side by side out of each other's folder. Tests
    // within one process share the name, so TearDown has to remove it.
    fs::path root = fs::path(::testing::TempDir()) / ("tb_nav_" + std::to_string(::getpid()));
    Engine engine;

    void SetUp() override {
        // The folder must be there first, because an ofstream does not create one and would fail
        // without a word. The files in turn must be written before installData is called.
        fs::create_directories(root / "scenes");
        put("build.json", R"({"scenes": ["scenes/linked.json", "scenes/bare.json"]})");
        put("scenes/linked.json", kLinkedLevel);
        put("scenes/bare.json", kLevelWithoutSettings);
        installData(engine, root.string());
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream is closed at the end of the statement, so the text is on disk when put
    // returns.
    void put(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }

    json dump(const Component& c, const char* field) {
        return Registry::get().typeOf(c)->field(field)->write(static_cast<const EngineObject*>(&c));
    }
    void set(Component& c, const char* field, const json& value) {
        NoReferences ctx(engine, "test");
        Registry::get().typeOf(c)->field(field)->read(static_cast<EngineObject*>(&c), value, ctx);
    }
};

TEST_F(NavMeshScene, ActivatingASceneBakesItsCollidersAndLinksAndAgentsWalkThem) {
    engine.scenes.loadScene(0);
    NavMeshSystem& nav = engine.system<NavMeshSystem>();
    ASSERT_TRUE(nav.status().ok()) << nav.status().error;
    ASSERT_NE(nav.mesh(), nullptr);
    EXPECT_EQ(nav.mesh()->jumpLinkCount(), 1);

    auto* agent = engine.findByName("Enemy")->getComponent<NavMeshAgent>();
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_EQ(agent->speed, 4);
    // The platform's top is 0.87 + 0.95 / 2 = 1.345. No frame has run yet, so loading the scene
    // must already have put the agent on it.
    EXPECT_NEAR(agent->transform().position().y, 1.345f, 0.01f);

    set(*agent, "destination", json::array({0, 1.345, 6}));
    EXPECT_TRUE(agent->hasPath());
    bool dumpedOnLink = false;
    for (int i = 0; i < 600; ++i) {
        engine.frame(1 / 60.f);
        dumpedOnLink |= dump(*agent, "isOnOffMeshLink") == true;
    }
    EXPECT_TRUE(dumpedOnLink);
    vec3 p = agent->transform().position();
    EXPECT_NEAR(p.y, 1.345f, 0.01f);
    // The scene file gives a stopping distance of 1, so the agent rests 1 m before the goal. Both
    // lie at the same height, so the full 3D distance can be used.
    EXPECT_NEAR(glm::distance(p, vec3(0, 1.345f, 6)), 1.0f, 0.12f);
    EXPECT_NEAR(dump(*agent, "remainingDistance").get<float>(), agent->remainingDistance(), 1e-6f);
    // This field can be dumped but not set.
    EXPECT_THROW(set(*agent, "remainingDistance", 3.0), DataError);
}

TEST_F(NavMeshScene, ASceneWithoutSettingsHasNoMeshAndItsAgentsStayPut) {
    // Loading the linked scene first leaves a mesh behind that the second load has to drop.
    engine.scenes.loadScene(0);
    engine.scenes.loadScene(1);
    NavMeshSystem& nav = engine.system<NavMeshSystem>();
    EXPECT_EQ(nav.mesh(), nullptr) << "the previous level's mesh must go with it";
    EXPECT_FALSE(nav.status().ok());

    auto* agent = engine.findByName("Enemy")->getComponent<NavMeshAgent>();
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->setDestination({-5, 0, -5}));
    for (int i = 0; i < 30; ++i) engine.frame(1 / 60.f);
    EXPECT_EQ(agent->transform().position(), vec3(2, 0, 2));
    EXPECT_EQ(dump(*agent, "isOnNavMesh"), false);
}

}  // namespace
