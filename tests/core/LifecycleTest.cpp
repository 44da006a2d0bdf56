/*
 * Checks when the engine calls a component's lifecycle methods, and how services, references,
 * lookups, transforms and systems behave around creation and destruction. Probe writes each
 * callback to a shared log through note, and the fixture points that log at its own vector, so a
 * test can compare the whole order of calls with a list. Most changes are requested first and take
 * effect at a later point of the frame, which is why the tests step frames between a request and
 * its check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Service.h"

namespace {

using namespace tb;

// Set only between SetUp and TearDown. The fixture's engine is destroyed after TearDown, so
// callbacks made while it shuts down are dropped by the null check in note.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

class Probe : public Component {
  public:
    // Read at the time of each callback, so a callback that runs before the id is set logs an
    // empty prefix, such as ":create".
    std::string id;
    void onCreate() override { note(id + ":create"); }
    void onEnable() override { note(id + ":enable"); }
    void onSceneStart() override { note(id + ":start"); }
    void onFrame() override { note(id + ":frame"); }
    void onDisable() override { note(id + ":disable"); }
    void onDestroy() override { note(id + ":destroy"); }
};

class ProbeService : public Component {
  public:
    static ProbeService* get(Engine& engine) { return serviceInstance<ProbeService>(engine, "ProbeService"); }
    bool created = false;
    void onCreate() override {
        // Registering in onCreate fills the slot as part of adding the component, so the next get
        // finds this instance and does not make another.
        serviceSlot<ProbeService>(engine()) = this;
        created = true;
    }
};

struct LifecycleTest : ::testing::Test {
    std::vector<std::string> log;
    Engine engine;
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    // The id is set after addComponent returns. Creation is logged with the id only where it is
    // put off, as inside replaceScene or on an inactive object.
    Probe* probe(GameObject* go, std::string id) {
        auto* p = go->addComponent<Probe>();
        p->id = id;
        return p;
    }
};

TEST_F(LifecycleTest, LoadedComponentsAllCreateThenAllStartThenRunFrames) {
    engine.replaceScene([&] {
        probe(engine.createObject("A"), "a");
        probe(engine.createObject("B"), "b");
    });
    // Runs the starts ahead of the frame. The frame must not repeat them, so each start appears
    // once in the log.
    engine.runPendingStarts();
    engine.frame(1 / 60.f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable", "a:start",
                                             "b:start", "a:frame", "b:frame"}));
}

TEST_F(LifecycleTest, AddedComponentCreatesAtOnceAndStartsBeforeItsFirstFrame) {
    GameObject* go = engine.createObject("A");
    auto* p = go->addComponent<Probe>();  // id empty: created before the id is set
    EXPECT_EQ(log, (std::vector<std::string>{":create", ":enable"}));
    p->id = "a";
    engine.frame(1 / 60.f);
    EXPECT_EQ(log, (std::vector<std::string>{":create", ":enable", "a:start", "a:frame"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersCreationUntilActivated) {
    GameObject* go = engine.createObject("A");
    go->setActive(false);
    // The object is already inactive when the component is added, so even onCreate waits, and by
    // the time it runs the id is in place.
    probe(go, "a");
    engine.frame(1 / 60.f);
    EXPECT_TRUE(log.empty());
    go->setActive(true);
    engine.frame(1 / 60.f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:frame"}));
}

TEST_F(LifecycleTest, AccessorCreatesTheServiceAndRunsItsCreationStepAtOnce) {
    ProbeService* s = ProbeService::get(engine);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->created);
    EXPECT_EQ(s->gameObject().name, "ProbeService");
    EXPECT_EQ(ProbeService::get(engine), s);  // the registered one is returned from then on
    engine.destroy(&s->gameObject());
    engine.frame(1 / 60.f);
    // The slot does not keep the destroyed service: it reads empty after the frame, and that makes
    // the next get build a new one.
    EXPECT_FALSE(serviceSlot<ProbeService>(engine));
    EXPECT_NE(ProbeService::get(engine), nullptr);  // a fresh one after the old object went
}

TEST_F(LifecycleTest, EachEngineHasItsOwnServices) {
    ProbeService* mine = ProbeService::get(engine);
    {
        // A second engine in its own scope, so that its destruction is tested too: neither making
        // nor losing its service may disturb the slot of the first.
        Engine other;
        ProbeService* theirs = ProbeService::get(other);
        ASSERT_NE(theirs, nullptr);
        EXPECT_NE(theirs, mine);
        EXPECT_EQ(&theirs->engine(), &other);
        EXPECT_EQ(ProbeService::get(engine), mine);  // a second engine takes nothing from the first
    }
    // The other engine is gone with its service; this one's is untouched.
    EXPECT_EQ(ProbeService::get(engine), mine);
    EXPECT_EQ(engine.findByName("ProbeService"), &mine->gameObject());
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndReferencesReadEmpty) {
    GameObject* parent = engine.createObject("P");
    GameObject* child = engine.createObject("C", parent);
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Probe> probeRef(probe(child, "c"));
    // Only the parent is destroyed, yet the child and its component go with it, and the probe
    // still gets its onDestroy.
    engine.destroy(parent);
    EXPECT_TRUE(parentRef);  // still there during this frame
    engine.frame(1 / 60.f);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_NE(std::find(log.begin(), log.end(), "c:destroy"), log.end());
    EXPECT_EQ(engine.findByName("P"), nullptr);
}

TEST_F(LifecycleTest, DereferencingARefWhoseTargetIsGoneStopsWithAMessage) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build";
#else
    // The threadsafe style runs the death test in a freshly started process, which repeats this
    // test from the top, so the setup below is done again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameObject* go = engine.createObject("A");
    Ref<GameObject> ref(go);
    EXPECT_EQ(&*ref, go);
    engine.destroy(go);
    engine.frame(1 / 60.f);
    EXPECT_DEATH((void)*ref, "dereferenced an empty Ref");
    // A Ref that never had a target must stop with the same message as one whose target has gone.
    EXPECT_DEATH((void)*Ref<GameObject>(), "dereferenced an empty Ref");
#endif
}

TEST_F(LifecycleTest, DelayedDestroyWaitsScaledGameTime) {
    GameObject* go = engine.createObject("A");
    Ref<GameObject> ref(go);
    engine.destroy(go, 0.5f);
    // 20 frames are about 0.33 s, short of the 0.5 s delay; the next 20 bring it to about 0.67 s.
    for (int i = 0; i < 20; ++i) engine.frame(1 / 60.f);
    EXPECT_TRUE(ref);
    for (int i = 0; i < 20; ++i) engine.frame(1 / 60.f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, FindingByTagNamePathAndType) {
    GameObject* a = engine.createObject("Root");
    GameObject* b = engine.createObject("Child", a);
    b->tag = "Player";
    probe(b, "p");
    EXPECT_EQ(engine.findWithTag("Player"), b);
    EXPECT_EQ(engine.findByPath("Root/Child"), b);
    EXPECT_EQ(b->path(), "Root/Child");
    EXPECT_EQ(engine.findComponent<Probe>()->id, "p");
    EXPECT_EQ(a->getComponentInChildren<Probe>()->id, "p");
    EXPECT_EQ(b->getComponentInParent<Probe>()->id, "p");
    // Only the parent is switched off, but the child counts as inactive with it. Lookups by tag
    // and by type then skip it, while the path still finds it.
    a->setActive(false);
    EXPECT_EQ(engine.findWithTag("Player"), nullptr);  // only active objects are found by tag
    EXPECT_EQ(engine.findByPath("Root/Child"), b);
    EXPECT_EQ(engine.findComponent<Probe>(), nullptr);
}

TEST(Transform, WorldPoseFollowsTheParentAndEulerConventionHolds) {
    Engine engine;
    GameObject* parent = engine.createObject("P");
    GameObject* child = engine.createObject("C", parent);
    parent->transform().setPosition({1, 0, 0});
    parent->transform().setEulerAngles({0, 90, 0});  // yaw right
    // A yaw of 90 degrees turns +z into +x, so the child's 2 units ahead become 2 to the right of
    // the parent at x = 1, giving 3.
    child->transform().setLocalPosition({0, 0, 2});
    vec3 p = child->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    vec3 f = child->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    // Positive pitch looks down.
    child->transform().setLocalEulerAngles({30, 0, 0});
    // Undoing the parent's rotation leaves the child's own pitch: -sin 30 = -0.5 for y and cos 30
    // = 0.866 for z.
    vec3 down = glm::inverse(parent->transform().rotation()) * child->transform().forward();
    EXPECT_NEAR(down.y, -0.5f, 1e-5);
    EXPECT_NEAR(down.z, 0.866f, 1e-3);
    // Re-parenting keeps the world pose.
    child->transform().setParent(nullptr);
    EXPECT_NEAR(child->transform().position().x, 3, 1e-5);
    // f was taken before the pitch, when forward was all along x, so the pitched direction keeps
    // cos 30 of it.
    EXPECT_NEAR(child->transform().forward().x, f.x * 0.866f, 1e-3);
}

}  // namespace

namespace {

// Systems that bring others into being during a phase, as services do on first use.
struct LateSystem : tb::EngineSystem {
    explicit LateSystem(tb::Engine&) {}
    int frames = 0;
    void frameStart() override { ++frames; }
};
// Each one asks for the next lower N at frame start, and N = 0 asks for LateSystem. The if
// constexpr ends the chain at compile time; a plain if would go on instantiating negative N
// without end.
template <int N>
struct SpawningSystem : tb::EngineSystem {
    tb::Engine& engine;
    explicit SpawningSystem(tb::Engine& e) : engine(e) {}
    void frameStart() override {
        if constexpr (N > 0)
            engine.system<SpawningSystem<N - 1>>();
        else
            engine.system<LateSystem>();
    }
};

TEST(EngineSystems, ASystemCreatedDuringAPhaseJoinsItSafely) {
    tb::Engine engine;
    // Only the first of the chain is made here. The other eight and LateSystem appear one from
    // another while the first frame walks the systems, so the walk has to survive the list growing
    // under it.
    engine.system<SpawningSystem<8>>();  // grows the system list well past its first capacity
    engine.frame(1 / 60.f);
    engine.frame(1 / 60.f);
    ASSERT_NE(engine.findSystem<LateSystem>(), nullptr);
    EXPECT_EQ(engine.findSystem<LateSystem>()->frames, 2)
        << "the phase it was made in, then the next frame's";
}

}  // namespace
