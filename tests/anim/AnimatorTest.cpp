/*
 * Drives an Animator through whole engine frames and checks which state it is in, which clip
 * events and IK passes reach the components beside it, and how its tracks move objects. A test
 * hands the fixture a state machine as JSON, sets parameters, steps the engine by fixed frame
 * times and then reads the animator or the log kept by AnimProbe. Parameters must be set after the
 * controller, and the engine stepped before results are read. The later tests cover the data side:
 * errors must name the right file and JSON path, whether the text is parsed directly or reached
 * through an object's controller field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/AllocationCounter.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tb {

// Receives clip events and IK passes; records when they arrived.
class AnimProbe : public Component {
  public:
    // One delivered event. The time is the engine clock at delivery, not the position in the clip,
    // so tests can tell which frame brought it.
    struct Call {
        std::string method;
        double time;
        // The event's argument for SetDamage, a bit mask for CheckOrder and 0 for the handlers
        // that take nothing.
        int value;
    };
    std::vector<Call> calls;
    // The fixture's count() reads calls directly, so a test that redirects the log has to look in
    // its own vector instead.
    std::vector<Call>* log = &calls;  // a test may point it elsewhere to outlive the probe
    // One entry per pass received, so its size also tells how many passes ran.
    std::vector<int> ikLayers;
    int framesStepped = 0;  // frame count at this component's last frame step
    bool sequenceRanThisFrame = false;
    // Frame count when everyFrame last resumed; equal to the current count only if the sequence
    // has already run in this frame.
    int sequenceFrame = 0;

    void onFrame() override { framesStepped = engine().time.frameCount; }
    void onAnimatorIk(int layer) override { ikLayers.push_back(layer); }

    void Shoot() { record("Shoot", 0); }
    void SetDamage(int d) { record("SetDamage", d); }
    void ResetAttack() { record("ResetAttack", 0); }
    // Notes whether the frame step and this frame's sequences ran before the event.
    void CheckOrder() {
        // Packs both answers into one value: 1 for the frame step, 2 for the sequence. 3 means
        // both came before the event, 1 that the sequence had not run yet.
        record("CheckOrder", (framesStepped == engine().time.frameCount ? 1 : 0) +
                                 (sequenceFrame == engine().time.frameCount ? 2 : 0));
    }
    void Die() {
        // Recorded first, because the next call destroys the object that owns this probe and no
        // member may be touched after it.
        record("Die", 0);
        engine().destroyImmediate(&gameObject());
    }
    // Stamps the frame before it waits, so the frame in which it resumes counts as run. The loop
    // has no end of its own.
    Sequence everyFrame() {
        for (;;) {
            sequenceFrame = engine().time.frameCount;
            co_await NextFrame{};
        }
    }

  private:
    void record(const char* m, int v) { log->push_back({m, engine().time.time, v}); }
};

// Clip events name their handler as text and find it through this table. A new handler must be
// added here as well, or a clip that names it fails to load; everyFrame is absent because the
// tests start it from C++.
TB_REGISTER(AnimProbe) {
    t.method("Shoot", &AnimProbe::Shoot);
    t.method("SetDamage", &AnimProbe::SetDamage);
    t.method("ResetAttack", &AnimProbe::ResetAttack);
    t.method("CheckOrder", &AnimProbe::CheckOrder);
    t.method("Die", &AnimProbe::Die);
}

namespace {

// The members build on one another in declaration order: the object needs the engine, and the two
// components need the object. The pointers are plain, so they dangle once a test destroys the
// object.
struct AnimatorTest : ::testing::Test {
    Engine engine;
    GameObject* go = engine.createObject("Hand");
    AnimProbe* probe = go->addComponent<AnimProbe>();
    Animator* anim = go->addComponent<Animator>();

    // Replaces the controller and starts over in the new machine's first state, which lets one
    // test run several machines in turn. The file name serves only to label errors.
    void use(const std::string& text) {
        anim->setController(AnimatorController::parse(engine, json::parse(text), "test.json"));
    }
    // Runs whole engine frames of a fixed length, so results do not depend on the real clock. The
    // default step is a sixtieth of a second; tests that need round sums pass their own.
    void frames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    int count(const std::string& method) const {
        int n = 0;
        for (auto& c : probe->calls) n += c.method == method;
        return n;
    }
};

// Parameters are addressed by a handle made from their name, which needs no engine or controller
// and can therefore be computed once here.
const int kAttack = Animator::stringToHash("Attack");

// Idle -> Swing on the "Attack" trigger; Swing plays once and returns to Idle.
const char* kSwingMachine = R"({
  "parameters": [{"name": "Attack", "type": "Trigger"}],
  "clips": {"Idle": {"length": 1, "loop": true},
            "Swing": {"length": 0.5, "events": [{"time": 0.2, "method": "Shoot"}, {"time": 0.5, "method": "ResetAttack"}]}},
  "states": [
    {"name": "Idle", "clip": "Idle", "transitions": [{"to": "Swing", "conditions": [{"parameter": "Attack", "mode": "If"}]}]},
    {"name": "Swing", "clip": "Swing", "transitions": [{"to": "Idle", "exitTime": 1}]}
  ]})";

TEST_F(AnimatorTest, HandlesComeFromNamesAndStayStable) {
    // The second name is put together at run time, so the handles can only match if they depend on
    // the characters and not on the address of a literal.
    EXPECT_EQ(Animator::stringToHash("Speed"), Animator::stringToHash(std::string("Sp") + "eed"));
    EXPECT_NE(Animator::stringToHash("Speed"), Animator::stringToHash("speed"));
    EXPECT_NE(Animator::stringToHash("Attack"), Animator::stringToHash("RandAttack"));
}

// Looping clip of 1 s with events at 0.31 and 0.52 s; every frame time, including ones longer
// than the gap between events, delivers each event once per pass, in the frame that passes it.
TEST_F(AnimatorTest, LoopingClipEventsFireOncePerPassAtTheirTimes) {
    // The events lie 0.21 s apart, so steps of 0.3 and 0.8 s can pass both in a single frame,
    // while the two short steps pass them one by one.
    for (float dt : {1 / 60.f, 0.05f, 0.3f, 0.8f}) {
        SCOPED_TRACE(dt);
        probe->calls.clear();
        use(R"({"clips": {"Loop": {"length": 1, "loop": true, "events": [
                  {"time": 0.31, "method": "Shoot"}, {"time": 0.52, "method": "SetDamage", "int": 20}]}},
                "states": [{"name": "Loop", "clip": "Loop"}]})");
        // The engine clock runs on from one frame time to the next, so due times are measured from
        // here.
        double start = engine.time.time;
        // Comes to 144, 48, 8 and 3 frames, in each case 2.4 s. That end lies between 2.31 and
        // 2.52, hence three of one event and two of the other.
        int n = int(std::lround(2.4 / dt));
        frames(n, dt);
        EXPECT_EQ(count("Shoot"), 3);      // 0.31, 1.31, 2.31
        EXPECT_EQ(count("SetDamage"), 2);  // 0.52, 1.52
        int shots = 0, hits = 0;
        for (auto& c : probe->calls) {
            // The k-th call of a method is due k whole passes after its first time; the counters
            // step on as the log is read in order.
            double due = (c.method == "Shoot" ? 0.31 + shots++ : 0.52 + hits++);
            double at = c.time - start;  // the clock when the frame that delivered it ended
            // The delivering frame must end at or after the due time, but less than one frame
            // after it. With 0.8 s steps the events due at 0.31 and 1.31 arrive at 0.8 and 1.6.
            // The small margin absorbs rounding in the summed clock.
            EXPECT_GE(at + 1e-4, due) << c.method;
            EXPECT_LT(at, due + dt + 1e-4) << c.method;
            if (c.method == "SetDamage") {
                EXPECT_EQ(c.value, 20);
            }
        }
    }
}

// Events on the very edges of a clip are the risky ones: one at 0 has no earlier time to be passed
// from, and one at the full length could be missed or repeated while the clip holds.
TEST_F(AnimatorTest, OneShotClipFiresItsStartAndEndEventsOnceAndHolds) {
    use(R"({"clips": {"Once": {"length": 0.5, "events": [{"time": 0, "method": "Shoot"}, {"time": 0.5, "method": "ResetAttack"}]}},
            "states": [{"name": "Once", "clip": "Once"}]})");
    frames(1, 0.1f);
    EXPECT_EQ(count("Shoot"), 1);  // time 0 belongs to the first pass
    // Ten more seconds, twenty times the clip's length, so an event that fired again while holding
    // would show up in the counts.
    frames(100, 0.1f);
    EXPECT_EQ(count("Shoot"), 1);
    EXPECT_EQ(count("ResetAttack"), 1);
    // Normalized time is not clamped to the clip: it goes on counting beyond 1 while the last pose
    // is held.
    EXPECT_GT(anim->normalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    use(kSwingMachine);
    frames(2);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    anim->setTrigger(kAttack);
    EXPECT_TRUE(anim->isTriggerSet(kAttack));
    // One frame is enough to evaluate the condition, change state and clear the trigger, since
    // this transition has no fade.
    frames(1);
    EXPECT_EQ(anim->currentStateName(), "Swing");
    EXPECT_FALSE(anim->isTriggerSet(kAttack));
    frames(40);  // 0.67 s: the swing ran out, back in Idle, and no second swing started
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_EQ(count("Shoot"), 1);
    EXPECT_EQ(count("ResetAttack"), 1);

    // Set during the swing, where nothing uses it: it waits and starts the next swing.
    anim->setTrigger(kAttack);
    frames(1);
    // Swing is current now and its only transition waits for an exit time without a condition, so
    // nothing consumes this second trigger.
    anim->setTrigger(kAttack);
    frames(1);
    EXPECT_TRUE(anim->isTriggerSet(kAttack));
    frames(60);  // the first swing ends at 0.5 s and the waiting trigger starts the next one
    // One shot from the swing before, one from the swing just started and one from the swing that
    // the waiting trigger began.
    EXPECT_EQ(count("Shoot"), 3);

    // Reset before any transition saw it: nothing happens.
    frames(40);
    anim->setTrigger(kAttack);
    // Without the reset, the next frame would find the trigger set and leave Idle.
    anim->resetTrigger(kAttack);
    frames(5);
    EXPECT_EQ(anim->currentStateName(), "Idle");
}

// One row of the table below: the conditions on the transition from From to To, what to write into
// the parameters, and whether the move must then happen.
struct ConditionCase {
    const char* name;
    const char* conditions;  // JSON list
    std::function<void(Animator&)> set;
    bool moves;
};

TEST_F(AnimatorTest, ConditionsOnBoolIntAndFloatParameters) {
    const int b = Animator::stringToHash("b"), i = Animator::stringToHash("i"),
              f = Animator::stringToHash("f");
    // Greater and Less are strict, so a value equal to the threshold does not move. In "all must
    // hold" the integer keeps its default 0 and blocks the move although the bool is set. In the
    // last row, writing a float and a bool to an integer parameter leaves it at 0, so the
    // comparison with 0 still succeeds.
    std::vector<ConditionCase> cases = {
        {"bool If true", R"([{"parameter": "b", "mode": "If"}])", [&](Animator& a) { a.setBool(b, true); },
         true},
        {"bool If false", R"([{"parameter": "b", "mode": "If"}])", [&](Animator& a) { a.setBool(b, false); },
         false},
        {"bool IfNot false", R"([{"parameter": "b", "mode": "IfNot"}])",
         [&](Animator& a) { a.setBool(b, false); }, true},
        {"bool IfNot true", R"([{"parameter": "b", "mode": "IfNot"}])",
         [&](Animator& a) { a.setBool(b, true); }, false},
        {"float Greater above", R"([{"parameter": "f", "mode": "Greater", "threshold": 0.5}])",
         [&](Animator& a) { a.setFloat(f, 0.6f); }, true},
        {"float Greater equal", R"([{"parameter": "f", "mode": "Greater", "threshold": 0.5}])",
         [&](Animator& a) { a.setFloat(f, 0.5f); }, false},
        {"float Less below", R"([{"parameter": "f", "mode": "Less", "threshold": 0.5}])",
         [&](Animator& a) { a.setFloat(f, 0.4f); }, true},
        {"float Less equal", R"([{"parameter": "f", "mode": "Less", "threshold": 0.5}])",
         [&](Animator& a) { a.setFloat(f, 0.5f); }, false},
        {"int Greater above", R"([{"parameter": "i", "mode": "Greater", "threshold": 2}])",
         [&](Animator& a) { a.setInteger(i, 3); }, true},
        {"int Greater equal", R"([{"parameter": "i", "mode": "Greater", "threshold": 2}])",
         [&](Animator& a) { a.setInteger(i, 2); }, false},
        {"int Less below", R"([{"parameter": "i", "mode": "Less", "threshold": 2}])",
         [&](Animator& a) { a.setInteger(i, 1); }, true},
        {"int Less equal", R"([{"parameter": "i", "mode": "Less", "threshold": 2}])",
         [&](Animator& a) { a.setInteger(i, 2); }, false},
        {"int Equals same", R"([{"parameter": "i", "mode": "Equals", "threshold": 3}])",
         [&](Animator& a) { a.setInteger(i, 3); }, true},
        {"int Equals other", R"([{"parameter": "i", "mode": "Equals", "threshold": 3}])",
         [&](Animator& a) { a.setInteger(i, 4); }, false},
        {"int NotEqual other", R"([{"parameter": "i", "mode": "NotEqual", "threshold": 3}])",
         [&](Animator& a) { a.setInteger(i, 4); }, true},
        {"int NotEqual same", R"([{"parameter": "i", "mode": "NotEqual", "threshold": 3}])",
         [&](Animator& a) { a.setInteger(i, 3); }, false},
        {"all must hold",
         R"([{"parameter": "b", "mode": "If"}, {"parameter": "i", "mode": "Equals", "threshold": 1}])",
         [&](Animator& a) { a.setBool(b, true); }, false},
        {"all hold",
         R"([{"parameter": "b", "mode": "If"}, {"parameter": "i", "mode": "Equals", "threshold": 1}])",
         [&](Animator& a) { a.setBool(b, true), a.setInteger(i, 1); }, true},
        {"wrong type is ignored", R"([{"parameter": "i", "mode": "Equals", "threshold": 0}])",
         [&](Animator& a) { a.setFloat(i, 7), a.setBool(i, true); }, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each row, so no value carries over from the row before. The
        // condition list is spliced in as text, and the tail closes the transition and adds the
        // target state.
        use(std::string(
                R"({"parameters": [{"name": "b", "type": "Bool"}, {"name": "i", "type": "Int"}, {"name": "f", "type": "Float"}],
                 "states": [{"name": "From", "transitions": [{"to": "To", "conditions": )") +
            c.conditions + R"(}]}, {"name": "To"}]})");
        c.set(*anim);
        // The transition has neither an exit time nor a fade, so this single frame settles the
        // outcome.
        frames(1);
        EXPECT_EQ(anim->currentStateName(), c.moves ? "To" : "From");
    }
}

TEST_F(AnimatorTest, ExitTimeTransitions) {
    // A one-shot clip leaves in the frame that reaches its exit time.
    use(R"({"clips": {"A": {"length": 0.5}}, "states": [{"name": "A", "clip": "A", "transitions": [{"to": "B", "exitTime": 1}]}, {"name": "B"}]})");
    // Four steps reach 0.48 s of 0.5 s, which is 0.96 of the clip; the fifth reaches 0.60 s and so
    // passes the exit time of 1.
    frames(4, 0.12f);
    EXPECT_EQ(anim->currentStateName(), "A");
    EXPECT_NEAR(anim->normalizedTime(), 0.96f, 1e-4f);
    frames(1, 0.12f);
    EXPECT_EQ(anim->currentStateName(), "B");

    // On a looping clip, exit time and a condition: the bool set early waits for 0.75 of the pass.
    use(R"({"parameters": [{"name": "go", "type": "Bool"}], "clips": {"L": {"length": 1, "loop": true}},
            "states": [{"name": "L", "clip": "L", "transitions": [{"to": "B", "exitTime": 0.75,
                        "conditions": [{"parameter": "go", "mode": "If"}]}]}, {"name": "B"}]})");
    // The bool is set at 0.3 s, well before the exit time, to show that a condition alone does not
    // let the state go.
    frames(3, 0.1f);
    anim->setBool(Animator::stringToHash("go"), true);
    frames(4, 0.1f);  // 0.7
    EXPECT_EQ(anim->currentStateName(), "L");
    frames(1, 0.1f);  // 0.8
    EXPECT_EQ(anim->currentStateName(), "B");

    // Exit time passed in one long step that also wrapped the loop still counts.
    use(R"({"clips": {"L": {"length": 1, "loop": true}},
            "states": [{"name": "L", "clip": "L", "transitions": [{"to": "B", "exitTime": 0.5}]}, {"name": "B"}]})");
    frames(1, 0.4f);
    EXPECT_EQ(anim->currentStateName(), "L");
    // Wrapped into the loop, the new position is only 0.1, below the exit time. The transition is
    // seen only if the whole stretch covered by the step is compared, not where it ends.
    frames(1, 0.7f);  // 0.4 -> 1.1 passes 0.5
    EXPECT_EQ(anim->currentStateName(), "B");
}

// During a fade the state being left still counts as the current one and the destination as the
// next; they change over only when the fade is done.
TEST_F(AnimatorTest, CrossFadeKeepsTheSourceCurrentUntilItEnds) {
    use(R"({"parameters": [{"name": "Attack", "type": "Trigger"}],
            "states": [{"name": "Idle", "transitions": [{"to": "Swing", "duration": 0.19, "conditions": [{"parameter": "Attack", "mode": "If"}]}]},
                       {"name": "Swing"}]})");
    anim->setTrigger(kAttack);
    // This frame takes the transition; the fade's own time starts with the next one.
    frames(1, 0.05f);
    EXPECT_TRUE(anim->isInTransition());
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_EQ(anim->nextStateName(), "Swing");
    // 0.15 s into a fade of 0.19 s. The odd duration falls between three and four steps, so
    // rounding cannot move its end to another frame.
    frames(3, 0.05f);
    EXPECT_TRUE(anim->isInTransition());
    frames(1, 0.05f);
    EXPECT_FALSE(anim->isInTransition());
    EXPECT_EQ(anim->currentStateName(), "Swing");
    // Four steps of 0.05 s have passed since the transition was taken. Swing has no clip, and the
    // expected value shows that its normalized time then counts plain seconds.
    EXPECT_NEAR(anim->normalizedTime(), 0.2f, 1e-4f);  // the destination played during the fade
}

TEST_F(AnimatorTest, AnyStateTransitionsLeaveEveryStateAndMayRefuseToRestartTheirTarget) {
    use(R"({"parameters": [{"name": "Hit", "type": "Trigger"}, {"name": "Dead", "type": "Bool"}],
            "clips": {"Walk": {"length": 1, "loop": true}, "Flinch": {"length": 0.3}, "Fall": {"length": 1}},
            "states": [{"name": "Walk", "clip": "Walk"},
                       {"name": "Flinch", "clip": "Flinch", "transitions": [{"to": "Walk", "exitTime": 1}]},
                       {"name": "Fall", "clip": "Fall"}],
            "anyState": [{"to": "Fall", "canTransitionToSelf": false, "conditions": [{"parameter": "Dead", "mode": "If"}]},
                         {"to": "Flinch", "conditions": [{"parameter": "Hit", "mode": "If"}]}]})");
    const int hit = Animator::stringToHash("Hit"), dead = Animator::stringToHash("Dead");
    frames(3, 0.1f);
    anim->setTrigger(hit);
    // The trigger is taken here and Flinch starts at 0, without being advanced in the same frame.
    frames(1, 0.1f);
    EXPECT_EQ(anim->currentStateName(), "Flinch");
    anim->setTrigger(hit);  // restarts the flinch: self transitions are allowed by default
    frames(2, 0.1f);
    EXPECT_EQ(anim->currentStateName(), "Flinch");
    // The first of the two frames restarts the flinch at 0 and the second plays 0.1 s of its 0.3
    // s. Without a restart it would already stand at 0.2 s.
    EXPECT_NEAR(anim->normalizedTime(), 0.1f / 0.3f, 1e-4f);
    anim->setBool(dead, true);
    frames(1, 0.1f);
    EXPECT_EQ(anim->currentStateName(), "Fall");
    frames(5, 0.1f);  // the bool still holds, yet the fall is not restarted every frame
    EXPECT_EQ(anim->currentStateName(), "Fall");
    // Fall was entered at 0 and has since played five steps of 0.1 s of its 1 s clip. A restart on
    // every frame would keep it at 0.
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, DampedFloatApproachesItsTargetWithoutOvershoot) {
    use(R"({"parameters": [{"name": "Speed", "type": "Float"}], "states": [{"name": "S"}]})");
    const int speed = Animator::stringToHash("Speed");
    const float dt = 1 / 60.f;
    float last = 0;
    for (int i = 0; i < 60; ++i) {
        // The smoothing happens inside this call, from the damping time and the step passed in, so
        // no engine frame is needed.
        anim->setFloat(speed, 1, 0.1f, dt);
        float v = anim->getFloat(speed);
        // Together the two checks demand a steady rise: no step back and no value beyond the
        // target, at which a speed would visibly wobble.
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0f);
        last = v;
        if (i == 5) {
            EXPECT_GT(v, 0.1f);  // moving after 0.1 s,
            EXPECT_LT(v, 0.9f);  // but not there yet
        }
    }
    // After 60 calls a full second has been fed in, ten times the damping time, so what is left
    // must be within a hundredth.
    EXPECT_NEAR(last, 1.0f, 0.01f);
    anim->setFloat(speed, -2, 0.1f, 0);  // no time passed: no change
    EXPECT_FLOAT_EQ(anim->getFloat(speed), last);
    anim->setFloat(speed, -2, 0, dt);  // no damping: at once
    EXPECT_EQ(anim->getFloat(speed), -2.0f);
}

TEST_F(AnimatorTest, DisabledOrPausedAnimatorNeitherAdvancesNorSendsEvents) {
    use(R"({"clips": {"L": {"length": 1, "loop": true, "events": [{"time": 0.32, "method": "Shoot"}]}}, "states": [{"name": "L", "clip": "L"}]})");
    // Stops at 0.15 s, short of the event at 0.32 s, so what follows can show whether time was
    // added while the animator stood still.
    frames(3, 0.05f);
    float t = anim->normalizedTime();
    size_t ik = probe->ikLayers.size();
    EXPECT_EQ(ik, 3u);
    anim->setEnabled(false);
    // These frames last 0.5 s together and would carry a running clip past its event. The IK
    // passes have to stop along with the clock.
    frames(10, 0.05f);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), t);
    EXPECT_EQ(count("Shoot"), 0);
    EXPECT_EQ(probe->ikLayers.size(), ik);

    anim->setEnabled(true);
    // The same check with the animator enabled but the game clock stopped. Here only the clip time
    // and the events are compared, not the IK passes.
    engine.time.timeScale = 0;
    frames(10, 0.05f);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), t);
    EXPECT_EQ(count("Shoot"), 0);

    engine.time.timeScale = 1;
    // The clip resumes from 0.15 s and covers 0.2 s more, so the event fires once and nothing from
    // the halted stretches is made up.
    frames(4, 0.05f);  // 0.35 s into the clip
    EXPECT_EQ(count("Shoot"), 1);
    go->setActive(false);
    // 1.5 s is longer than a whole pass, so a clip still running on the inactive object would have
    // fired again.
    frames(30, 0.05f);
    EXPECT_EQ(count("Shoot"), 1);
}

TEST_F(AnimatorTest, IkPassReachesEnabledComponentsOfTheObjectOnLayerZero) {
    use(R"({"states": [{"name": "S"}]})");
    // These probes are added after the animator and the fixture's own before it, so the pass must
    // reach components on either side of it in the list.
    auto* other = go->addComponent<AnimProbe>();
    auto* off = go->addComponent<AnimProbe>();
    off->setEnabled(false);
    frames(2);
    // Two frames give two passes, both on layer 0, even though the state has no clip to play.
    EXPECT_EQ(probe->ikLayers, (std::vector<int>{0, 0}));
    EXPECT_EQ(other->ikLayers, (std::vector<int>{0, 0}));
    EXPECT_TRUE(off->ikLayers.empty());
}

TEST_F(AnimatorTest, EventsArriveAfterFrameStepsAndSequencesOfTheirFrame) {
    // The sequence has to be running before the event is due, or the second bit of CheckOrder
    // would stay clear.
    probe->startSequence(probe->everyFrame());
    use(R"({"clips": {"C": {"length": 1, "events": [{"time": 0.05, "method": "CheckOrder"}]}}, "states": [{"name": "C", "clip": "C"}]})");
    // The third step goes from 0.04 to 0.06 s and passes the event at 0.05 s.
    frames(3, 0.02f);
    // Ends the test on a wrong count, because the next line indexes the log.
    ASSERT_EQ(count("CheckOrder"), 1);
    EXPECT_EQ(probe->calls[0].value, 3);
}

TEST_F(AnimatorTest, HandlerThatDestroysTheObjectEndsTheEventsOfThatUpdate) {
    // Lives on the test's stack, because the probe's own vector disappears together with the
    // probe.
    std::vector<AnimProbe::Call> log;
    probe->log = &log;
    // Both events share one time and one frame step, so the second is already due when the first
    // handler destroys the object. It must still not be delivered.
    use(R"({"clips": {"C": {"length": 1, "events": [{"time": 0.1, "method": "Die"}, {"time": 0.1, "method": "Shoot"}]}},
            "states": [{"name": "C", "clip": "C"}]})");
    frames(4, 0.2f);  // the object and its components are gone after the first frame
    // Reads the local log and not count(), which would go through the fixture's pointer to the
    // destroyed probe.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "Die");
    EXPECT_EQ(engine.findByName("Hand"), nullptr);
}

TEST_F(AnimatorTest, TracksPoseTheNamedChildAndBlendDuringCrossFades) {
    GameObject* blade = engine.createObject("Blade", go);
    // A key is a time followed by three components, so Cut moves the blade to z 2 and turns it by
    // 90 degrees within one second. Its last track names a child that does not exist, which must
    // not disturb the others.
    use(R"({"parameters": [{"name": "Attack", "type": "Trigger"}],
            "clips": {"Rest": {"length": 1, "loop": true, "tracks": [{"path": "Blade", "position": [[0, 0, 0, 0]]}]},
                      "Cut": {"length": 1, "tracks": [{"path": "Blade", "position": [[0, 0, 0, 0], [1, 0, 0, 2]],
                                                          "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]},
                                                         {"path": "Missing/Child", "position": [[0, 1, 1, 1]]}]}},
            "states": [{"name": "Rest", "clip": "Rest", "transitions": [{"to": "Cut", "duration": 0.5, "conditions": [{"parameter": "Attack", "mode": "If"}]}]},
                       {"name": "Cut", "clip": "Cut"}]})");
    frames(1, 0.1f);
    EXPECT_EQ(blade->transform().localPosition(), vec3(0));
    anim->setTrigger(kAttack);
    frames(1, 0.25f);  // transition taken, nothing of Cut played yet
    frames(1, 0.25f);  // Cut at 0.25 s poses z 0.5, blended in at weight 0.5
    // Cut at 0.25 s gives z 0.5, and the fade is halfway through its 0.5 s. Half of 0.5 mixed with
    // the resting 0 makes 0.25.
    EXPECT_NEAR(blade->transform().localPosition().z, 0.25f, 1e-4f);
    frames(2, 0.25f);  // fade over; Cut at 0.75 s alone
    EXPECT_FALSE(anim->isInTransition());
    // With Cut alone at 0.75 s the keys give three quarters of 2 for z and three quarters of 90
    // degrees for the turn.
    EXPECT_NEAR(blade->transform().localPosition().z, 1.5f, 1e-4f);
    EXPECT_NEAR(blade->transform().localEulerAngles().y, 67.5f, 1e-2f);
    frames(4, 0.25f);  // held at the last key
    EXPECT_NEAR(blade->transform().localPosition().z, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, ScaleTracksResizeAnInterfaceElementAboutItsPivot) {
    // A crosshair that closes in while a bool holds.
    engine.screenWidth = 200;
    engine.screenHeight = 100;
    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* mark = engine.createObject("Mark", canvas);
    auto* rect = mark->addComponent<RectTransform>();
    rect->sizeDelta = {40, 40};
    auto* markAnim = mark->addComponent<Animator>();
    // The path "." addresses the animator's own object, so no child is needed for the mark to
    // scale itself.
    markAnim->setController(AnimatorController::parse(engine, json::parse(R"({
      "parameters": [{"name": "isGrappling", "type": "Bool"}],
      "clips": {"Open": {"length": 1, "loop": true, "tracks": [{"path": ".", "scale": [[0, 1, 1, 1]]}]},
                "Lock": {"length": 0.5, "tracks": [{"path": ".", "scale": [[0, 1, 1, 1], [0.5, 0.5, 0.5, 1]]}]}},
      "states": [{"name": "Open", "clip": "Open", "transitions": [{"to": "Lock", "conditions": [{"parameter": "isGrappling", "mode": "If"}]}]},
                 {"name": "Lock", "clip": "Lock"}]})"),
                                                      "crosshair.json"));
    frames(1, 0.1f);
    EXPECT_NEAR(rect->screenRect().size().x, 40, 1e-3f);
    markAnim->setBool(Animator::stringToHash("isGrappling"), true);
    frames(1, 0.1f);   // transition taken
    // 0.75 s is more than the 0.5 s clip, so the scale must rest at its last key instead of going
    // back to full size.
    frames(3, 0.25f);  // held at the last key
    EXPECT_EQ(mark->transform().localScale(), vec3(0.5f, 0.5f, 1));
    Rect r = rect->screenRect();
    // The element's sizeDelta stays 40; the track's scale of 0.5 is what halves the rectangle on
    // screen.
    EXPECT_NEAR(r.size().x, 20, 1e-3f);
    EXPECT_NEAR(r.centre().x, 100, 1e-3f);  // shrinks about its pivot, the screen centre
}

TEST_F(AnimatorTest, SteadyPlayAllocatesNothing) {
    GameObject* blade = engine.createObject("Blade", go);
    use(R"({"parameters": [{"name": "Attack", "type": "Trigger"}, {"name": "Speed", "type": "Float"}],
            "clips": {"Idle": {"length": 0.2, "loop": true, "events": [{"time": 0.1, "method": "SetDamage", "int": 5}]},
                      "Swing": {"length": 0.3, "events": [{"time": 0.1, "method": "Shoot"}],
                                "tracks": [{"path": "Blade", "position": [[0, 0, 0, 0], [0.3, 0, 0, 1]]}]}},
            "states": [{"name": "Idle", "clip": "Idle", "transitions": [{"to": "Swing", "duration": 0.05, "conditions": [{"parameter": "Attack", "mode": "If"}]}]},
                       {"name": "Swing", "clip": "Swing", "transitions": [{"to": "Idle", "exitTime": 1, "duration": 0.05}]}]})");
    const int speed = Animator::stringToHash("Speed");
    // Sets the trigger on the first of every 30 frames. Those 0.5 s leave room for the 0.3 s swing
    // and its short fades, so Idle is back before the next trigger.
    auto play = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (i % 30 == 0) anim->setTrigger(kAttack);
            anim->setFloat(speed, 1, 0.2f, 1 / 60.f);
            engine.frame(1 / 60.f);
        }
    };
    // The probe's own vectors would allocate as they grow and be blamed on the animator, so they
    // get room for both runs in advance.
    probe->calls.reserve(1000);
    probe->ikLayers.reserve(1000);
    play(120);  // warm up: every state, fade and event has run once
    size_t before = probe->calls.size();
    // This local hides the fixture's count() for the rest of the test, which is why the shots are
    // counted by hand further down.
    tbtest::AllocationCount count;
    play(240);
    // Stopped before the checks, so that nothing they allocate is counted.
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    // Events kept arriving: one Shoot for each of the eight swings started.
    auto shots = std::count_if(probe->calls.begin() + std::ptrdiff_t(before), probe->calls.end(),
                               [](const AnimProbe::Call& c) { return c.method == "Shoot"; });
    // 240 frames with a trigger every 30 make eight swings. The check rules out a run that
    // allocates nothing because nothing plays.
    EXPECT_EQ(shots, 8);
    // The last swing is over by now and Idle has no tracks, so the blade stays where the swing
    // left it.
    EXPECT_NE(blade->transform().localPosition().z, 0.0f);
}

// ---------------------------------------------------------------- data

struct BadCase {
    const char* text;
    // Where the error must point. A lone slash stands for the root of the document, which the
    // error itself reports as an empty path.
    const char* path;
    // Only a fragment of the message, so its wording can change around the essential part.
    const char* message;
};

TEST_F(AnimatorTest, BadAnimatorDataNamesTheFileAndTheJsonPath) {
    // A wrong value is reported at its own key, while a missing one is reported at the object that
    // lacks it: a missing threshold points at the condition, a missing list of states at the root.
    // Keys out of order are reported at the later one, here index 1, whose time 0.2 follows 0.5.
    std::vector<BadCase> cases = {
        {R"({"parameters": []})", "/", "missing \"states\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "Nowhere", "exitTime": 1}]}]})",
         "/states/0/transitions/0/to", "no state \"Nowhere\""},
        {R"({"parameters": [{"name": "f", "type": "Float"}], "states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "f", "mode": "If"}]}]}]})",
         "/states/0/transitions/0/conditions/0/mode", "does not apply"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "x", "mode": "If"}]}]}]})",
         "/states/0/transitions/0/conditions/0/parameter", "no parameter \"x\""},
        {R"({"parameters": [{"name": "i", "type": "Int"}], "states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "i", "mode": "Greater"}]}]}]})",
         "/states/0/transitions/0/conditions/0", "missing \"threshold\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A"}]}]})", "/states/0/transitions/0",
         "needs conditions or an exit time"},
        {R"({"clips": {"C": {"length": 1, "events": [{"time": 1.5, "method": "Shoot"}]}}, "states": [{"name": "A", "clip": "C"}]})",
         "/clips/C/events/0/time", "within the clip"},
        {R"({"clips": {"C": {"length": 0}}, "states": [{"name": "A"}]})", "/clips/C/length", "longer than 0"},
        {R"({"clips": {"C": {"length": 1, "tracks": [{"path": "B", "position": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}]}}, "states": [{"name": "A"}]})",
         "/clips/C/tracks/0/position/1", "sorted"},
        {R"({"states": [{"name": "A", "clip": "Nope"}]})", "/states/0/clip", "no clip \"Nope\""},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "/states/1/name", "listed twice"},
        {R"({"parameters": [{"name": "t", "type": "Trigger", "default": true}], "states": [{"name": "A"}]})",
         "/parameters/0/default", "no default"},
        {R"({"parameters": [{"name": "t", "type": "Vector"}], "states": [{"name": "A"}]})",
         "/parameters/0/type", "unknown value"},
        {R"({"states": [{"name": "A", "speeed": 2}]})", "/states/0/speeed", "unknown key"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "/defaultState", "no state \"B\""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            AnimatorController::parse(engine, json::parse(c.text), "animators/broken.json");
            // Reached only when the parser throws nothing, so data that is wrongly accepted fails
            // the row.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, "animators/broken.json");
            EXPECT_EQ(e.jsonPath.empty() ? "/" : e.jsonPath, c.path);
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        }
    }
}

TEST_F(AnimatorTest, AnimatorFilesLoadOnceThroughTheControllerField) {
    // Controller names in object data are looked up below this root, so the test's own files stand
    // in the place of the game's.
    dataLibrary(engine).root = std::string(TB_TESTS_DIR) + "/anim";
    const json ok =
        json::parse(R"({"name": "Hand", "components": [{"type": "Animator", "controller": "swing.json"},
                                                       {"type": "AnimProbe"}]})");
    GameObject* a = instantiateJson(engine, ok, "scene.json");
    GameObject* b = instantiateJson(engine, ok, "scene.json");
    Animator* aa = a->getComponent<Animator>();
    ASSERT_NE(aa->controllerData(), nullptr);
    // Comparing the pointers shows that both objects use one loaded controller and not two equal
    // copies.
    EXPECT_EQ(aa->controllerData(), b->getComponent<Animator>()->controllerData());  // shared
    EXPECT_EQ(aa->currentStateName(), "Idle");

    // A missing file is the referring field's error; a broken one names its own file and path.
    const json missing =
        json::parse(R"({"name": "X", "components": [{"type": "Animator", "controller": "none.json"}]})");
    try {
        instantiateJson(engine, missing, "scene.json");
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "scene.json");
        // The file that is absent has no position to report, so the error points at the field that
        // asked for it.
        EXPECT_EQ(e.jsonPath, "/components/0/controller");
        EXPECT_NE(e.message.find("none.json"), std::string::npos) << e.message;
    }
    const json broken = json::parse(
        R"({"name": "Y", "components": [{"type": "Animator", "controller": "bad_animator.json"}]})");
    try {
        instantiateJson(engine, broken, "scene.json");
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        // This file exists but its contents are wrong, so the error leaves the scene and points
        // into the animator file.
        EXPECT_EQ(e.file, "bad_animator.json");
        EXPECT_EQ(e.jsonPath, "/states/1/transitions/0/conditions/0/mode");
    }
}

TEST_F(AnimatorTest, ClipEventsThatReachNoMethodOrTheWrongParameterAreLoadErrors) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of one another's files.
    fs::path dir = fs::temp_directory_path() / ("tb_anim_events_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    dataLibrary(engine).root = dir.string();
    struct Case {
        const char* events;
        // A fragment of the expected error. The events are checked against the components of the
        // object that loads them, so the message can name that object and its Animator.
        const char* message;  // empty: loads
    } cases[] = {
        {R"([{"time": 0.1, "method": "Shoot"}, {"time": 0.2, "method": "SetDamage", "int": 3}])", ""},
        {R"([{"time": 0.1, "method": "SetDamage"}])", ""},  // no value: the parameter's default
        {R"([{"time": 0.1, "method": "Shoot"}, {"time": 0.2, "method": "Shooot"}])",
         "no component of \"Hand\" has a method \"Shooot\" (the Animator at hand.json: /components/1)"},
        {R"([{"time": 0.2, "method": "SetDamage", "string": "lots"}])",
         "AnimProbe.SetDamage takes int, not string"},
        {R"([{"time": 0.2, "method": "SetDamage", "float": 2.5}])",
         "AnimProbe.SetDamage takes int, not float"},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.events);
        // Controllers are kept by name once loaded, so each row writes a file of its own; a reused
        // name could bring back the contents of an earlier row.
        std::string key = "events" + std::to_string(n++) + ".json";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before it is loaded.
        std::ofstream(dir / key) << R"({"clips": {"Swing": {"length": 1, "events": )" << c.events
                                 << R"(}}, "states": [{"name": "Swing", "clip": "Swing"}]})";
        // The Animator comes second, which is the /components/1 that the expected message
        // mentions.
        json hand =
            json::parse(R"({"name": "Hand", "components": [{"type": "AnimProbe"}, {"type": "Animator"}]})");
        hand["components"][1]["controller"] = key;
        try {
            instantiateJson(engine, hand, "hand.json");
            // Getting here means the load succeeded, which is right only for the rows with an
            // empty message.
            EXPECT_STREQ(c.message, "") << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, key);
            // Twenty characters is the length of this prefix. The event's index is left open,
            // because the faulty event is the first in some rows and the second in another.
            EXPECT_EQ(e.jsonPath.substr(0, 20), "/clips/Swing/events/");
            EXPECT_TRUE(e.jsonPath.ends_with("/method")) << e.jsonPath;
            // The counterpart of the check above: a row that should load must not end up here. It
            // is needed because an empty fragment would be found in any message.
            EXPECT_NE(std::string(c.message), "") << e.what();
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        }
    }
    fs::remove_all(dir);
}

TEST_F(AnimatorTest, GameAnimatorFilesAreValid) {
    // Points at the game's real data, so a mistake in a shipped animator file shows up here
    // without starting the game.
    dataLibrary(engine).root = defaultDataRoot();
    namespace fs = std::filesystem;
    int files = 0;
    for (auto& entry : fs::directory_iterator(fs::path(defaultDataRoot()) / "animators")) {
        if (entry.path().extension() != ".json") continue;
        std::string key = "animators/" + entry.path().filename().string();
        SCOPED_TRACE(key);
        // Only the file itself is checked. No object is involved, so clip events are not matched
        // against component methods here.
        EXPECT_NO_THROW(engine.system<AnimatorSystem>().controller(key));
        ++files;
    }
    // Without this, an empty folder or one with no JSON files would pass unnoticed.
    EXPECT_GT(files, 0);
}

// Goes the way data does: the method and the field are found by their registered names and used
// through the type description, not through the C++ members.
TEST_F(AnimatorTest, DataCallsDriveParametersAndStatesByName) {
    use(kSwingMachine);
    const TypeDesc* type = Registry::get().find("Animator");
    ASSERT_NE(type, nullptr);
    const MethodDesc* set = type->method("SetTrigger");
    ASSERT_NE(set, nullptr);
    // Held as a std::string on purpose: std::any keeps the exact type it is given, and a bare
    // literal would be stored as a character pointer.
    std::any name = std::string("Attack");
    // The type description works on the common base class, so the pointer is converted to it
    // first.
    set->callAny(static_cast<EngineObject*>(anim), &name);
    EXPECT_TRUE(anim->isTriggerSet(kAttack));
    const FieldDesc* state = type->field("currentState");
    ASSERT_NE(state, nullptr);
    // Despite its name, this reads the field out of the object, giving the current state's name as
    // data.
    EXPECT_EQ(state->write(static_cast<EngineObject*>(anim)), "Idle");
    anim->play("Swing");
    // No frame runs in between, so play() must change the state at once and not at the next
    // update.
    EXPECT_EQ(state->write(static_cast<EngineObject*>(anim)), "Swing");
}

}  // namespace
}  // namespace tb
