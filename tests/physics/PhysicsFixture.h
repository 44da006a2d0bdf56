/*
 * Gives the physics tests a shared base with its own engine per test, short builders for common
 * objects, and a component that records callbacks. A test builds its scene with the helpers, adds
 * logs where it wants to listen, advances time with step, then reads the logs or queries the
 * world.
 */
#pragma once
// A headless engine with helpers that build physics scenes from literal geometry.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace tbtest {

using namespace tb;

// Counts the notifications its object receives.
struct NotificationLog : Component {
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
    int contactEnter = 0, contactStay = 0, contactExit = 0;
    // Filled on enter, in order of arrival. The pointers do not keep a collider alive, so compare
    // them but do not follow them once it may be gone.
    std::vector<Collider*> triggerOthers;
    Collision lastContact;
    void onTriggerEnter(Collider& o) override {
        ++triggerEnter;
        triggerOthers.push_back(&o);
    }
    void onTriggerStay(Collider&) override { ++triggerStay; }
    void onTriggerExit(Collider&) override { ++triggerExit; }
    void onContactEnter(const Collision& c) override {
        ++contactEnter;
        lastContact = c;
    }
    void onContactStay(const Collision&) override { ++contactStay; }
    void onContactExit(const Collision&) override { ++contactExit; }
};

inline void expectNear(vec3 a, vec3 b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class PhysicsFixture : public ::testing::Test {
  protected:
    Engine engine;
    // Must stay below engine, because its initializer asks the engine for the world.
    PhysicsWorld& world = engine.system<PhysicsWorld>();

    // One frame of exactly one physics tick.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(Time::fixedDeltaTime);
    }
    GameObject* object(const char* name, vec3 pos, int layer = 0) {
        GameObject* go = engine.createObject(name);
        go->transform().setPosition(pos);
        go->setLayer(layer);
        return go;
    }
    BoxCollider* box(const char* name, vec3 pos, vec3 size, int layer = 0) {
        auto* b = object(name, pos, layer)->addComponent<BoxCollider>();
        // Set after the component is attached, so the physics shape has to follow later field
        // changes.
        b->size = size;
        return b;
    }
    // The box is 1 thick and centred half a unit below y, so its top face lies at y itself.
    BoxCollider* ground(float y = 0) { return box("Ground", {0, y - 0.5f, 0}, {40, 1, 40}); }
    Rigidbody* ball(const char* name, vec3 pos, float radius = 0.5f, int layer = 0) {
        GameObject* go = object(name, pos, layer);
        go->addComponent<SphereCollider>()->radius = radius;
        return go->addComponent<Rigidbody>();
    }
};

}  // namespace tbtest
