/*
 * Checks the components that pass trigger, collision and inverse kinematics events on to methods
 * named in scene data. A probe is registered so that JSON bindings can reach it, and each bound
 * call appends an entry with the physics step it came in. The tests build a scene from JSON text,
 * run frames of a sixtieth of a second, and then read the probe's list for the number, order and
 * arguments of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/OnAnimatorIk.h"
#include "level/OnCollision.h"
#include "level/OnTrigger.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tb {

// Receives relay calls through data bindings and notes each with the physics step it came in.
class RelayProbe : public Component {
  public:
    // One received call. The normal and the contact count keep their zero defaults unless the call
    // came through Hit.
    struct Call {
        std::string what;
        int64_t step;
        std::string other;  // name of the other object, if the call had one
        vec3 normal{0};
        int contacts = 0;
    };
    std::vector<Call> calls;

    // Looks the physics world up at each call and gives 0 when there is none, so the probe also
    // works in an engine without physics.
    int64_t step() const {
        auto* w = engine().findSystem<PhysicsWorld>();
        return w ? w->stepCount() : 0;
    }
    void note(const char* what, Collider* other) {
        calls.push_back({what, step(), other ? other->gameObject().name : ""});
    }
    void Entered(Collider* other) { note("enter", other); }
    void Stayed(Collider* other) { note("stay", other); }
    void Exited(Collider* other) { note("exit", other); }
    // Keeps the first contact's normal, or zero when the list is empty, since reading the first
    // element would then be undefined. The count comes from the collision's own field and not from
    // the length of the list.
    void Hit(const Collision& c) {
        calls.push_back({"hit", step(), c.gameObject ? c.gameObject->name : "",
                         c.contacts.empty() ? vec3(0) : c.contacts[0].normal, c.contactCount});
    }
    void Ping() { calls.push_back({"ping", step(), ""}); }

    int count(const std::string& what) const {
        int n = 0;
        for (auto& c : calls) n += c.what == what;
        return n;
    }
};

// These strings are the method names that bind writes into the scene data, so the two have to
// agree.
TB_REGISTER(RelayProbe) {
    t.method("Entered", &RelayProbe::Entered);
    t.method("Stayed", &RelayProbe::Stayed);
    t.method("Exited", &RelayProbe::Exited);
    t.method("Hit", &RelayProbe::Hit);
    t.method("Ping", &RelayProbe::Ping);
}

}  // namespace tb

namespace {

using namespace tb;

constexpr float kFrameTime = 1.0f / 60.0f;

// Gives a list holding one binding, as the relay fields expect lists. Taking element [0] gets the
// bare binding out, so that two can be put into one list, as the trigger test does for its exit.
json bind(const char* method) {
    return json::array({{{"object", "Listener"}, {"component", "RelayProbe"}, {"method", method}}});
}

TEST(TriggerRelay, OverlapOverSeveralStepsCallsEnterOnceStayEachStepAndExitOnce) {
    Engine engine;
    json gate = {{"type", "OnTrigger"},
                 {"onTriggerEnter", bind("Entered")},
                 {"onTriggerStay", bind("Stayed")},
                 {"onTriggerExit", json::array({bind("Exited")[0], bind("Ping")[0]})}};
    json scene = json::parse(R"({"name": "Root", "children": [
        {"name": "Listener", "components": [{"type": "RelayProbe"}]},
        {"name": "Gate", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}]},
        {"name": "Ball", "position": [0, 2, 0], "components": [
            {"type": "Rigidbody", "useGravity": false},
            {"type": "SphereCollider", "radius": 0.25},
            {"type": "OnTrigger"}]}]})");
    // Child 1 is the gate; reordering the children in the text above would put the relay on
    // another object.
    scene["children"][1]["components"].push_back(gate);
    GameObject* root = instantiateJson(engine, scene, "relay.json");
    auto* probe = engine.findByPath("Root/Listener")->getComponent<RelayProbe>();
    // The gate spans y -0.5 to 0.5 and the ball's radius is 0.25, so they overlap while the ball's
    // centre is between 0.75 and -0.75. At 5 m/s those 1.5 m take about 0.3 s, long enough for
    // several steps.
    engine.findByPath("Root/Ball")->getComponent<Rigidbody>()->setVelocity({0, -5, 0});
    ASSERT_NE(root, nullptr);

    for (int i = 0; i < 60; ++i) engine.frame(kFrameTime);  // 4 m down: in and out of the gate

    // Asserted and not just expected, because the list is read from its front below and must not
    // be empty.
    ASSERT_EQ(probe->count("enter"), 1);
    ASSERT_EQ(probe->count("exit"), 1);
    EXPECT_EQ(probe->count("ping"), 1);  // a binding without the argument
    const auto& calls = probe->calls;
    EXPECT_EQ(calls.front().what, "enter");
    EXPECT_EQ(calls.front().other, "Ball");
    int64_t enterStep = calls.front().step, exitStep = -1, lastStay = -1;
    int stays = 0;
    for (auto& c : calls) {
        // Set as soon as the exit is met, so a stay that follows it in the list fails the check on
        // exitStep below.
        if (c.what == "exit") exitStep = c.step;
        if (c.what != "stay") continue;
        EXPECT_EQ(c.other, "Ball");
        EXPECT_EQ(exitStep, -1) << "stay after the exit";
        if (lastStay >= 0) {
            EXPECT_EQ(c.step, lastStay + 1) << "one stay per physics step";
        }
        lastStay = c.step;
        ++stays;
    }
    // A stay on every step from the one after the enter to the one before the exit.
    EXPECT_EQ(calls[1].step, enterStep + 1);
    EXPECT_EQ(lastStay, exitStep - 1);
    // With the enter on step 10 and the exit on step 28, the stays fall on 11 to 27, which is 28 -
    // 10 - 1 = 17.
    EXPECT_EQ(stays, exitStep - enterStep - 1);
    // The ball's own relay has no handlers: it calls nothing, so only the gate's calls arrive.
    EXPECT_EQ(int(calls.size()), 3 + stays);
}

TEST(CollisionRelay, ContactPassesTheOtherObjectAndItsContactPoints) {
    Engine engine;
    json ball = {{"type", "OnCollision"},
                 {"onCollisionEnter", bind("Hit")},
                 {"onCollisionStay", bind("Stayed")},  // takes a collider: refused below
                 {"onCollisionExit", bind("Ping")}};
    json scene = json::parse(R"({"name": "Root", "children": [
        {"name": "Listener", "components": [{"type": "RelayProbe"}]},
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
        {"name": "Ball", "position": [0, 1, 0], "components": [
            {"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.25}]}]})");
    scene["children"][2]["components"].push_back(ball);
    try {
        instantiateJson(engine, scene, "relay.json");
        FAIL() << "a handler of the wrong argument type was accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "relay.json");
        // Child 2 is the ball and component 2 the relay, appended after the body and the sphere;
        // the final 0 is the place in the handler list.
        EXPECT_EQ(e.jsonPath, "/children/2/components/2/onCollisionStay/0");
    }

    // A second engine, so that nothing left over from the refused load can take part.
    Engine engine2;
    scene["children"][2]["components"][2]["onCollisionStay"] = bind("Hit");
    instantiateJson(engine2, scene, "relay.json");
    auto* probe = engine2.findByPath("Root/Listener")->getComponent<RelayProbe>();
    // Ends at the fifth hit, or after 60 frames if the ball never lands; the assertion below tells
    // these apart.
    for (int i = 0; i < 60 && probe->count("hit") < 5; ++i) engine2.frame(kFrameTime);
    ASSERT_EQ(probe->count("hit"), 5);  // the landing, then it rests; a frame holds one step at most
    const auto& landing = probe->calls.front();
    EXPECT_EQ(landing.other, "Floor");
    EXPECT_EQ(landing.contacts, 1);     // a ball meets a floor at one point
    EXPECT_GT(landing.normal.y, 0.9f);  // from the floor towards the ball
    // Resting contact must not be reported as broken between steps.
    EXPECT_EQ(probe->count("ping"), 0);

    engine2.findByPath("Root/Ball")->getComponent<Rigidbody>()->setVelocity({0, 8, 0});
    // Ten frames are a sixth of a second: enough for the ball to leave the floor at 8 m/s, and too
    // short for it to come back and touch again.
    for (int i = 0; i < 10; ++i) engine2.frame(kFrameTime);
    EXPECT_EQ(probe->count("ping"), 1);
}

TEST(AnimatorIkRelay, EveryInverseKinematicsPassCallsTheListOnce) {
    Engine engine;
    // Set before the object is built, so that the controller name below is looked up in the tests'
    // own folder.
    dataLibrary(engine).root = std::string(TB_TESTS_DIR) + "/anim";
    json hand = json::parse(R"({"name": "Hand", "components": [
        {"type": "Animator"},
        {"type": "OnAnimatorIk", "onAnimatorIK": [{"object": ".", "component": "RelayProbe", "method": "Ping"}]},
        {"type": "RelayProbe"}]})");
    // A graph without clip events: nothing on this object receives the game hands' events.
    hand["components"][0]["controller"] = "idle.json";
    GameObject* go = instantiateJson(engine, hand, "hand.json");
    auto* probe = go->getComponent<RelayProbe>();
    for (int i = 0; i < 3; ++i) engine.frame(kFrameTime);
    EXPECT_EQ(probe->count("ping"), 3);

    go->getComponent<Animator>()->setEnabled(false);
    engine.frame(kFrameTime);
    // The relay itself is still enabled, but without the animator there is no pass to report.
    EXPECT_EQ(probe->count("ping"), 3);
}

}  // namespace
