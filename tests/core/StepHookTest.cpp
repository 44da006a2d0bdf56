// Which components get a frame and a physics step, in what order and from which frame on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace {

using namespace tb;

constexpr float kOneStep = 1 / 50.f;  // a frame of exactly one physics step

// Set to the fixture's list in SetUp and back to null in TearDown. While it is null, note drops
// the call, so a test may clear it to run many frames without recording them.
std::vector<std::string>* g_calls = nullptr;
// Appends an entry made of the object's name and the hook, such as "A:frame". The tests compare
// whole lists of these, so an extra, missing or misplaced call fails them.
void note(const Component& c, const char* hook) {
    if (g_calls) g_calls->push_back(c.gameObject().name + ":" + hook);
}

struct FrameOnly : Component {
    int frames = 0;
    void onFrame() override {
        ++frames;
        note(*this, "frame");
    }
};
struct PhysicsOnly : Component {
    int steps = 0;
    void onPhysicsStep() override {
        ++steps;
        note(*this, "step");
    }
};
struct Both : Component {
    void onFrame() override { note(*this, "frame"); }
    void onPhysicsStep() override { note(*this, "step"); }
};
// Its one override is not a step hook, so its mask is 0. The "start" entry still shows that the
// scene start reaches it.
struct Neither : Component {
    void onSceneStart() override { note(*this, "start"); }
};
struct InheritsFrame : FrameOnly {};  // the override comes from its base
// The int hides the base's onFrame, so looking up that name in this type finds a field and not a
// function. Nothing is overridden here, yet the check reports kStepFrame: an extra call to the
// base hook is harmless, a skipped override would not be.
struct FieldNamedLikeAHook : Component {
    int onFrame = 0;
};
// The private section keeps code outside the class from naming the override, while a virtual call
// made through Component still reaches it.
struct HiddenOverride : Component {
  private:
    void onPhysicsStep() override { note(*this, "step"); }
};
// Made by the data loader from its registered name.
struct LoadedPhysicsOnly : PhysicsOnly {};

}  // namespace

TB_REGISTER(LoadedPhysicsOnly) {}

namespace {

// Runs what the test gives it in its next frame or physics step, once.
struct Scripted : Component {
    // Callbacks for the next frame and the next physics step. They are emptied by std::exchange
    // before they run, so one given in the first of two steps does not run again in the second,
    // and a callback could set a new one for later.
    std::function<void()> atFrame, atStep;
    void onFrame() override {
        note(*this, "frame");
        if (auto f = std::exchange(atFrame, nullptr)) f();
    }
    void onPhysicsStep() override {
        note(*this, "step");
        if (auto f = std::exchange(atStep, nullptr)) f();
    }
};

// What the type check finds, from the declarations alone.
static_assert(stepHooksOf<FrameOnly>() == kStepFrame);
static_assert(stepHooksOf<PhysicsOnly>() == kStepPhysics);
static_assert(stepHooksOf<Both>() == kStepAll);
static_assert(stepHooksOf<Neither>() == 0);
static_assert(stepHooksOf<Component>() == 0);
static_assert(stepHooksOf<InheritsFrame>() == kStepFrame);
static_assert(stepHooksOf<FieldNamedLikeAHook>() == kStepFrame,
              "a name it cannot tell counts as an override");
static_assert(stepHooksOf<HiddenOverride>() == kStepPhysics, "an override out of reach still counts");

// The list is declared before the engine, so it is destroyed after it. TearDown clears the pointer
// before either goes, so hooks that run while the engine is torn down record nothing.
struct StepHookTest : ::testing::Test {
    std::vector<std::string> calls;
    Engine engine;
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    // Adds the component through its static type, which is what lets the engine work out its
    // hooks. Adding a ready-made shared_ptr goes another way and gives kStepAll, as the "Untyped"
    // object shows.
    template <class T>
    T* make(const char* name, GameObject* parent = nullptr) {
        return engine.createObject(name, parent)->addComponent<T>();
    }
    // Clears the list first, so the result holds the calls of this one frame and none from earlier
    // frames or setup. The default length runs one physics step; 2 * kOneStep runs two.
    std::vector<std::string> frameCalls(float dt = kOneStep) {
        calls.clear();
        engine.frame(dt);
        return calls;
    }
};
using Calls = std::vector<std::string>;

// Types are mixed on purpose: C, D and H step in creation order though D is of another type than
// its neighbours. Starts come first, then physics, then frames; with two steps in a frame, the
// whole step list runs twice before the first frame hook.
TEST_F(StepHookTest, EachHookReachesItsComponentsInCreationOrderAcrossTypes) {
    make<FrameOnly>("A");
    make<Neither>("B");
    make<PhysicsOnly>("C");
    make<Both>("D");
    make<InheritsFrame>("E");
    make<Neither>("F");
    make<FrameOnly>("G");
    make<PhysicsOnly>("H");
    EXPECT_EQ(frameCalls(), (Calls{"B:start", "F:start", "C:step", "D:step", "H:step", "A:frame", "D:frame",
                                   "E:frame", "G:frame"}));
    EXPECT_EQ(frameCalls(2 * kOneStep), (Calls{"C:step", "D:step", "H:step", "C:step", "D:step", "H:step",
                                               "A:frame", "D:frame", "E:frame", "G:frame"}));
}

TEST_F(StepHookTest, OnlyTheHooksAComponentsTypeOverridesAreCalled) {
    EXPECT_EQ(make<FrameOnly>("A")->stepHooks(), kStepFrame);
    EXPECT_EQ(make<PhysicsOnly>("B")->stepHooks(), kStepPhysics);
    EXPECT_EQ(make<Neither>("C")->stepHooks(), 0);
    EXPECT_EQ(make<InheritsFrame>("D")->stepHooks(), kStepFrame);
    // Made by the loader from its registered name, and made without saying its type.
    GameObject* loaded = engine.createObject("Loaded");
    const TypeDesc* type = Registry::get().find("LoadedPhysicsOnly");
    ASSERT_NE(type, nullptr);
    auto* viaLoader = static_cast<PhysicsOnly*>(loaded->addComponent(type->createComponent()));
    EXPECT_EQ(viaLoader->stepHooks(), kStepPhysics);
    // Handing over a finished pointer leaves the mask at kStepAll although the type overrides
    // onFrame alone. The extra physics call lands in the base hook and records nothing, so the
    // list below has no "Untyped:step".
    auto* untyped =
        static_cast<FrameOnly*>(engine.createObject("Untyped")->addComponent(std::make_shared<FrameOnly>()));
    EXPECT_EQ(untyped->stepHooks(), kStepAll) << "every call, as before";
    auto* hidden = make<HiddenOverride>("Hidden");
    EXPECT_EQ(frameCalls(), (Calls{"C:start", "B:step", "Loaded:step", "Hidden:step", "A:frame", "D:frame",
                                   "Untyped:frame"}));
    EXPECT_EQ(viaLoader->steps, 1);
    EXPECT_EQ(hidden->stepHooks(), kStepPhysics);
}

TEST_F(StepHookTest, FramesAndPhysicsStepsAreCountedApart) {
    auto* frames = make<FrameOnly>("Frames");
    auto* steps = make<PhysicsOnly>("Steps");
    // Only the counters matter here. 60 frames of 1/60 s make one second, which at 0.02 s a tick
    // is 50 steps.
    g_calls = nullptr;
    for (int i = 0; i < 60; ++i) engine.frame(1 / 60.f);
    EXPECT_EQ(frames->frames, 60);
    EXPECT_EQ(steps->steps, 50) << "one second of 0.02 s ticks";
}

TEST_F(StepHookTest, AComponentAddedDuringAFrameStartsAndStepsFromTheNextFrame) {
    auto* spawner = make<Scripted>("S");
    make<FrameOnly>("Z");  // after the spawner: the addition does not move it
    GameObject* spawned = engine.createObject("N");
    // N exists before the frame and gets its component during it, while M is created whole during
    // it. Both wait for the next frame and then run in the order they were added, after Z.
    spawner->atFrame = [&] {
        spawned->addComponent<FrameOnly>();
        make<Both>("M");
    };
    EXPECT_EQ(frameCalls(), (Calls{"S:step", "S:frame", "Z:frame"}));
    EXPECT_EQ(frameCalls(), (Calls{"S:step", "M:step", "S:frame", "Z:frame", "N:frame", "M:frame"}));
    // Added in the first of two physics steps: no second step, no frame until the next frame.
    spawner->atStep = [&] { make<Both>("P"); };
    EXPECT_EQ(frameCalls(2 * kOneStep),
              (Calls{"S:step", "M:step", "S:step", "M:step", "S:frame", "Z:frame", "N:frame", "M:frame"}));
    EXPECT_EQ(frameCalls(),
              (Calls{"S:step", "M:step", "P:step", "S:frame", "Z:frame", "N:frame", "M:frame", "P:frame"}));
}

TEST_F(StepHookTest, AComponentDestroyedDuringAFrameKeepsTodaysTiming) {
    auto* killer = make<Scripted>("K");
    auto* deferred = make<Both>("Deferred");
    make<FrameOnly>("Immediate");
    make<FrameOnly>("Stays");
    // A weak pointer does not keep the component alive, so its expiry shows when the engine drops
    // the last owner.
    std::weak_ptr<EngineObject> deferredAlive = deferred->weak_from_this();
    killer->atFrame = [&] {
        engine.destroy(deferred);                                 // goes at the end of this frame
        engine.destroyImmediate(engine.findByName("Immediate"));  // goes now
    };
    // Deferred still gets its frame call after destroy, because that removal waits for the frame's
    // end. Immediate comes later in the order than K and is gone before its turn.
    EXPECT_EQ(frameCalls(), (Calls{"K:step", "Deferred:step", "K:frame", "Deferred:frame", "Stays:frame"}));
    EXPECT_TRUE(deferredAlive.expired()) << "let go of at the end of the frame it went in";
    EXPECT_EQ(frameCalls(), (Calls{"K:step", "K:frame", "Stays:frame"}));
    // Destroyed at once in a physics step: gone from that step on.
    make<Both>("Late");
    EXPECT_EQ(frameCalls(), (Calls{"K:step", "Late:step", "K:frame", "Stays:frame", "Late:frame"}));
    killer->atStep = [&] { engine.destroyImmediate(engine.findByName("Late")); };
    EXPECT_EQ(frameCalls(2 * kOneStep), (Calls{"K:step", "K:step", "K:frame", "Stays:frame"}));
}

// Every third of 100 objects goes, from 0 to 99, which is 34 and leaves 66. Ten more make 76
// expected entries, so a removal that swapped the last entry into the gap would show as a wrong
// order.
TEST_F(StepHookTest, OrderHoldsThroughManyDestroysAndAdditions) {
    std::vector<FrameOnly*> all;
    for (int i = 0; i < 100; ++i) all.push_back(make<FrameOnly>(("E" + std::to_string(i)).c_str()));
    engine.frame(kOneStep);
    Calls expected;
    for (int i = 0; i < 100; ++i)
        if (i % 3 == 0)
            engine.destroy(all[i]);
        else
            expected.push_back("E" + std::to_string(i) + ":frame");
    engine.frame(kOneStep);
    for (int i = 100; i < 110; ++i) {
        // Components without step hooks sit between the new ones, so creation order and the order
        // of frame calls have different positions. Their "start" entries fall in the frame run
        // before the comparison and are cleared by frameCalls.
        make<Neither>("Quiet");
        make<FrameOnly>(("E" + std::to_string(i)).c_str());
    }
    engine.frame(kOneStep);  // the new ones start
    for (int i = 100; i < 110; ++i) expected.push_back("E" + std::to_string(i) + ":frame");
    EXPECT_EQ(frameCalls(), expected);
}

TEST_F(StepHookTest, DisabledAndInactiveComponentsAreSkipped) {
    auto* toggler = make<Scripted>("T");
    auto* disabled = make<Both>("Disabled");
    GameObject* parent = engine.createObject("Parent");
    make<Both>("Child", parent);
    auto* reenabled = make<FrameOnly>("Reenabled");
    make<PhysicsOnly>("Stays");
    engine.frame(kOneStep);
    reenabled->setEnabled(false);
    toggler->atFrame = [&] {
        disabled->setEnabled(false);  // later in the order: skipped this frame already
        parent->setActive(false);
        reenabled->setEnabled(true);  // later in the order: steps this frame
    };
    // Disabled and Child still have a physics step because physics ran before the toggler's frame
    // hook changed them. Their frame hooks come after the toggler's and are skipped.
    EXPECT_EQ(frameCalls(),
              (Calls{"T:step", "Disabled:step", "Child:step", "Stays:step", "T:frame", "Reenabled:frame"}));
    EXPECT_EQ(frameCalls(), (Calls{"T:step", "Stays:step", "T:frame", "Reenabled:frame"}));
    disabled->setEnabled(true);
    parent->setActive(true);
    // Back on, both return to their old places between T and Reenabled and are not appended at the
    // end.
    EXPECT_EQ(frameCalls(), (Calls{"T:step", "Disabled:step", "Child:step", "Stays:step", "T:frame",
                                   "Disabled:frame", "Child:frame", "Reenabled:frame"}));
}

}  // namespace
