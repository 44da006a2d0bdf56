#include "physics/PhysicsFixture.h"
#include "platform/data/Registry.h"

namespace tbtest {

// Registered, so the world knows it takes contact enters and nothing else.
struct EnterCounter : Component {
    int enters = 0;
    void onContactEnter(const Collision&) override { ++enters; }
};
// Registration is what makes the type findable by name in Registry, where a later test reads its
// hook mask.
TB_REGISTER(EnterCounter) {}

// A designer field named like a hook hides the hook: that call is still made to such a type.
struct FieldNamedLikeAHook : Component {
    int onTriggerStay = 0;
};
TB_REGISTER(FieldNamedLikeAHook) {}

using PhysicsNotifications = PhysicsFixture;

// Moves a ball through a zone one position per tick and checks the running totals after every
// tick, so a call made a step early or late fails at the x where it happened.
TEST_F(PhysicsNotifications, TriggerEntersOnceStaysEachStepAndExitsOnce) {
    auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->isTrigger = true;
    auto* zoneLog = zone->gameObject().addComponent<NotificationLog>();
    Rigidbody* mover = ball("Mover", {-3, 0, 0}, 0.25f);
    // Kinematic, so its position is what the loop sets and gravity does not pull it off the line.
    mover->isKinematic = true;
    auto* moverLog = mover->gameObject().addComponent<NotificationLog>();
    // 0.25 m per step through a zone 2 m wide. The ball (radius 0.25 m) overlaps it, touching
    // included, while its centre is within 1.25 m of the zone's: x = -1.25 to 1.25, eleven steps.
    int insideSteps = 0;
    for (int i = 0; i < 24; ++i) {
        // Multiples of 0.25 are exact in float, so the comparison with 1.25 below is reliable at
        // the edges: x is -1.25 at i = 7 and 1.25 at i = 17.
        float x = -3 + 0.25f * float(i);
        mover->transform().setPosition({x, 0, 0});
        step();
        bool inside = std::abs(x) <= 1.25f;
        insideSteps += inside;
        SCOPED_TRACE(testing::Message() << "x " << x);
        EXPECT_EQ(zoneLog->triggerEnter, insideSteps > 0 ? 1 : 0) << "entered on the first step inside";
        // The first inside step is an enter and not a stay, so eleven inside steps end with ten
        // stays.
        EXPECT_EQ(zoneLog->triggerStay, std::max(insideSteps - 1, 0)) << "a stay on each later step inside";
        // The ball crosses once and never returns, so being outside after at least one inside step
        // means it has left. That first happens at i = 18, x = 1.5.
        EXPECT_EQ(zoneLog->triggerExit, insideSteps > 0 && !inside ? 1 : 0) << "left on the first step out";
    }
    EXPECT_EQ(insideSteps, 11);
    ASSERT_EQ(zoneLog->triggerOthers.size(), 1u);
    EXPECT_EQ(zoneLog->triggerOthers[0], mover->gameObject().getComponent<SphereCollider>());
    // The mover's side hears the same story, with the zone as the other collider.
    EXPECT_EQ(moverLog->triggerEnter, 1);
    EXPECT_EQ(moverLog->triggerExit, 1);
    EXPECT_EQ(moverLog->triggerStay, zoneLog->triggerStay);
    EXPECT_EQ(moverLog->triggerOthers[0], zone);
}

// Drops a crate on the ground, follows the contact from both sides, then lifts the crate and drops
// it again to see one exit and a second enter.
TEST_F(PhysicsNotifications, ContactEntersOnceForARestingBoxAndNamesTheOtherSide) {
    ground();
    GameObject* crate = object("Crate", {0, 1, 0});
    crate->addComponent<BoxCollider>();
    auto* rb = crate->addComponent<Rigidbody>();
    auto* log = crate->addComponent<NotificationLog>();
    auto* groundLog = engine.findByName("Ground")->addComponent<NotificationLog>();
    // Falls 0.5 m (about 0.32 s, 16 steps), lands and rests: a stay on every step after the landing.
    int landing = -1;
    for (int i = 0; i < 150; ++i) {
        step();
        // The landing < 0 test keeps the index of the first step on which the enter count reads 1.
        if (landing < 0 && log->contactEnter == 1) landing = i;
    }
    EXPECT_NEAR(landing, 16, 2);
    EXPECT_EQ(log->contactEnter, 1);
    EXPECT_EQ(log->contactExit, 0);
    // The last step has index 149, so a landing at 16 leaves 133 steps of rest, each with a stay.
    EXPECT_EQ(log->contactStay, 149 - landing);
    EXPECT_EQ(groundLog->contactEnter, 1);
    EXPECT_EQ(groundLog->contactStay, log->contactStay);
    // The log stores a collision on enter alone, so after 150 steps this still describes the
    // landing and not the later rest.
    const Collision& c = log->lastContact;
    EXPECT_EQ(c.gameObject, engine.findByName("Ground"));
    EXPECT_EQ(c.collider, engine.findByName("Ground")->getComponent<BoxCollider>());
    // The ground has a collider but no Rigidbody, so there is no body to name.
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_GT(c.contactCount, 0);
    EXPECT_GT(c.GetContact(0).normal.y, 0.99f) << "points from the ground towards the crate";
    EXPECT_EQ(c.GetContact(0).thisCollider, crate->getComponent<BoxCollider>());
    EXPECT_LT(c.relativeVelocity.y, 0) << "the ground moves up relative to the falling crate";
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02f);
    // Lifted off and dropped again: a second touch.
    rb->transform().setPosition({0, 1.5f, 0});
    // Clears whatever speed is left, so the second fall starts from rest. One metre takes about
    // 0.45 s, or 23 steps, well within the 100 that follow.
    rb->setVelocity(vec3(0));
    step(100);
    EXPECT_EQ(log->contactEnter, 2);
    EXPECT_EQ(log->contactExit, 1);
}

TEST_F(PhysicsNotifications, OnlyTheCallsAComponentTakesAreMadeAndLateListenersHearAnEnter) {
    // Compares the whole mask, so an extra bit for a hook the type does not override would fail as
    // well.
    EXPECT_EQ(Registry::get().find("EnterCounter")->hooks, uint32_t(kHookContactEnter));
    EXPECT_EQ(Registry::get().find("FieldNamedLikeAHook")->hooks, uint32_t(kHookTriggerStay));
    EXPECT_EQ(Registry::get().find("Rigidbody")->hooks, 0u);
    ground();
    Rigidbody* counted = ball("Counted", {0, 1, 0});
    auto* counter = counted->gameObject().addComponent<EnterCounter>();
    // Three metres from the other ball, so the two do not touch and the ground is the one thing
    // either meets.
    Rigidbody* unheard = ball("Unheard", {3, 1, 0});
    step(60);
    EXPECT_EQ(counter->enters, 1);
    // Touches nobody listens to are not followed: a listener added later hears one begin.
    auto* late = unheard->gameObject().addComponent<NotificationLog>();
    // The ball has been resting for some 40 steps when the log is added. The first of these three
    // steps is still an enter, and the other two are stays.
    step(3);
    EXPECT_EQ(late->contactEnter, 1);
    EXPECT_EQ(late->contactStay, 2);
    EXPECT_EQ(late->lastContact.collider, engine.findByName("Ground")->getComponent<BoxCollider>());
    EXPECT_EQ(counter->enters, 1);
}

// Bullet's work on a trigger touch nobody hears is passed over, and taken up again from the step
// a listener joins, whichever side it joins: the touch is heard beginning and ending, here also
// where the two boxes still overlap (just off the zone's corner) and only the shapes tell.
TEST_F(PhysicsNotifications, ATriggerTouchNobodyHeardIsHeardFromTheStepAListenerJoinsEitherSide) {
    for (bool onZone : {true, false}) {
        SCOPED_TRACE(onZone ? "listener on the trigger" : "listener on the body");
        auto* zone = box("Zone", {0, 1, 0}, {2, 2, 2});
        zone->isTrigger = true;
        Rigidbody* mover = ball("Mover", {0, 1, 0}, 0.25f);
        mover->isKinematic = true;
        step(10);  // inside the zone all along, unheard
        auto* log = (onZone ? zone->gameObject() : mover->gameObject()).addComponent<NotificationLog>();
        step();
        EXPECT_EQ(log->triggerEnter, 1) << "heard on the step after it joined";
        // 0.28 m from the zone's top corner edge: 3 cm clear of it, boxes overlapping.
        mover->transform().setPosition({1.2f, 2.2f, 0});
        step();
        EXPECT_EQ(log->triggerExit, 1) << "the touch ended";
        mover->transform().setPosition({0.5f, 1, 0});
        step(3);
        EXPECT_EQ(log->triggerEnter, 2) << "and began again";
        EXPECT_EQ(log->triggerStay, 2);
        engine.destroy(&zone->gameObject());
        engine.destroy(&mover->gameObject());
        step();
    }
}

TEST_F(PhysicsNotifications, ChildTriggerOfACharacterReportsLevelGeometryEachStep) {
    ground();
    GameObject* player = object("Player", {0, 1.01f, 0});
    player->addComponent<CharacterController>();
    auto* playerLog = player->addComponent<NotificationLog>();
    GameObject* feet = engine.createObject("Feet", player);
    // Puts the sphere's centre at y = 0.01. With radius 0.2 it reaches 0.19 below the ground's top
    // face at y = 0.
    feet->transform().setLocalPosition({0, -1, 0});
    feet->addComponent<SphereCollider>()->radius = 0.2f;
    feet->getComponent<SphereCollider>()->isTrigger = true;
    auto* feetLog = feet->addComponent<NotificationLog>();
    step(10);
    EXPECT_EQ(feetLog->triggerEnter, 1);
    EXPECT_EQ(feetLog->triggerStay, 9);
    EXPECT_EQ(feetLog->triggerOthers[0], engine.findByName("Ground")->getComponent<BoxCollider>());
    EXPECT_EQ(playerLog->triggerEnter, 0) << "a child without a rigid body reports on its own object";
    // Jumping clear ends the overlap.
    player->getComponent<CharacterController>()->move({0, 1, 0});
    step(2);
    EXPECT_EQ(feetLog->triggerExit, 1);
}

// The body has no collider of its own; the one shape is on its child. A contact must therefore
// reach both the object holding the collider and the object holding the Rigidbody.
TEST_F(PhysicsNotifications, ChildColliderContactsReachTheBodyObjectToo) {
    ground();
    GameObject* body = object("Body", {0, 2, 0});
    body->addComponent<Rigidbody>();
    auto* bodyLog = body->addComponent<NotificationLog>();
    GameObject* foot = engine.createObject("Foot", body);
    foot->transform().setLocalPosition({0, -1, 0});
    // The foot starts at y = 1 and its half height is 0.25, so it falls 0.75 and comes to rest
    // with its centre at 0.25.
    foot->addComponent<BoxCollider>()->size = vec3(0.5f);
    auto* footLog = foot->addComponent<NotificationLog>();
    step(80);
    EXPECT_EQ(footLog->contactEnter, 1);
    EXPECT_EQ(bodyLog->contactEnter, 1);
    EXPECT_NEAR(foot->transform().position().y, 0.25f, 0.02f) << "the child shape carried the body";
}

// Destroys its own object on the first trigger enter or stay it sees, as a pickup would.
struct DestroyOnTrigger : Component {
    bool immediate = false;
    // Stay is the one hook overridden, so the enter has been delivered before the object goes. In
    // immediate mode the object is destroyed from inside its own callback, so nothing here may
    // touch a member afterwards.
    void onTriggerStay(Collider&) override {
        if (immediate)
            engine().destroyImmediate(&gameObject());
        else
            engine().destroy(&gameObject());
    }
};

// Mode 0 destroys the visitor through the deferred call, mode 1 destroys it at once inside the
// callback, and mode 2 deactivates it from outside.
TEST_F(PhysicsNotifications, DestroyingOrDeactivatingMidOverlapEndsItSafely) {
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        // A separate engine for each mode keeps the zones and visitors of one from meeting those
        // of another.
        Engine e;
        PhysicsWorld& w = e.system<PhysicsWorld>();
        (void)w;
        GameObject* zone = e.createObject("Zone");
        zone->addComponent<BoxCollider>()->size = vec3(4);
        zone->getComponent<BoxCollider>()->isTrigger = true;
        auto* zoneLog = zone->addComponent<NotificationLog>();
        // A second zone over the same place: its pair with the visitor is delivered after the
        // first zone's, whose handler may already have destroyed the visitor.
        GameObject* zone2 = e.createObject("Zone2");
        zone2->addComponent<BoxCollider>()->size = vec3(3);
        zone2->getComponent<BoxCollider>()->isTrigger = true;
        auto* zone2Log = zone2->addComponent<NotificationLog>();
        GameObject* visitor = e.createObject("Visitor");
        visitor->addComponent<SphereCollider>();
        visitor->addComponent<Rigidbody>()->isKinematic = true;
        if (mode < 2) visitor->addComponent<DestroyOnTrigger>()->immediate = mode == 1;
        // Enter comes on the first frame and the stay that triggers destruction on the second, so
        // in modes 0 and 1 the visitor is gone when this loop ends.
        for (int i = 0; i < 3; ++i) e.frame(Time::fixedDeltaTime);
        if (mode == 2) visitor->setActive(false);
        for (int i = 0; i < 5; ++i) e.frame(Time::fixedDeltaTime);
        EXPECT_EQ(zoneLog->triggerEnter, 1);
        EXPECT_EQ(zone2Log->triggerEnter, 1);
        // Both zones must agree: no exit after destruction, one after deactivation.
        EXPECT_EQ(zone2Log->triggerExit, zoneLog->triggerExit);
        if (mode == 2) {
            EXPECT_EQ(zoneLog->triggerExit, 1) << "the deactivated collider still exists";
            visitor->setActive(true);
            e.frame(Time::fixedDeltaTime);
            EXPECT_EQ(zoneLog->triggerEnter, 2) << "re-activated, it is back in the world";
        } else {
            EXPECT_EQ(zoneLog->triggerExit, 0) << "no call names a destroyed collider";
            EXPECT_EQ(e.findByName("Visitor"), nullptr);
        }
    }
}

TEST_F(PhysicsNotifications, IgnoredLayersNeitherCollideNorTrigger) {
    ground();
    world.setLayerCollision(8, 0, false);
    // Set as (8, 0) and read as (0, 8), so the pair must work in either order.
    EXPECT_FALSE(world.layersCollide(0, 8));
    EXPECT_TRUE(world.layersCollide(8, 8));
    Rigidbody* ghost = ball("Ragdoll", {0, 1, 0}, 0.5f, 8);
    Rigidbody* solid = ball("Solid", {3, 1, 0}, 0.5f, 0);
    step(50);
    // Fifty steps are one second, in which a free fall covers about 4.9 m, from y = 1 to about
    // -3.9.
    EXPECT_LT(ghost->transform().position().y, -1) << "fell through the ground";
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
}

}  // namespace tbtest
