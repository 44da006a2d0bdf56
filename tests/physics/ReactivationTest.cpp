// Objects switched off and on again, as pooled bullets are: the world keeps their records and
// Bullet objects while they are off, and they come back behaving as new.
#include "input/AllocationCounter.h"
#include "physics/PhysicsFixture.h"

namespace tbtest {
namespace {

// A weightless ball fired along +z at a wall with a listener, hidden on each hit and fired
// again from the start, like a gunner's pooled bullet.
class PhysicsReactivation : public PhysicsFixture {
  protected:
    NotificationLog* wall = nullptr;
    Rigidbody* bullet = nullptr;
    GameObject* go = nullptr;

    void SetUp() override {
        wall = box("Wall", {0, 1, 6}, {4, 4, 0.5f})->gameObject().addComponent<NotificationLog>();
        bullet = ball("Bullet", {0, 1, 0}, 0.1f);
        bullet->useGravity = false;
        go = &bullet->gameObject();
        go->setActive(false);
    }
    // Shows the ball at the start with a push towards the wall, steps until the wall hears it
    // and hides it; false when it never arrives.
    bool fire() {
        const int before = wall->contactEnter;
        go->setActive(true);
        go->transform().setPositionAndRotation({0, 1, 0}, quat(1, 0, 0, 0));
        bullet->setVelocity(vec3(0, 0, 20));
        for (int i = 0; i < 50 && wall->contactEnter == before; ++i) step();
        go->setActive(false);
        return wall->contactEnter == before + 1;
    }
};

TEST_F(PhysicsReactivation, APooledBodyHitsEveryTimeItIsShownAndAllocatesNothingAfterItsFirstRound) {
    ASSERT_TRUE(fire());  // first use: records and shapes are made
    ASSERT_TRUE(fire());
    int64_t allocations = 0;
    for (int shot = 0; shot < 10; ++shot) {
        AllocationCount count;
        const bool hit = fire();
        count.stop();
        allocations += count.allocations();
        EXPECT_TRUE(hit) << "shot " << shot;
        // Off, it is nowhere: no ray finds it at the wall where it was hidden.
        auto ray = world.raycast({0, 1, 5.5f}, {0, 0, -1}, 6);
        EXPECT_FALSE(ray && ray->rigidbody.get() == bullet);
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(PhysicsReactivation, SettingsChangedWhileOffApplyWhenShownAgain) {
    ASSERT_TRUE(fire());
    // Off: heavier, falling and on a layer the wall's layer ignores.
    bullet->useGravity = true;
    bullet->mass = 4;
    go->setLayer(3);
    world.setLayerCollision(0, 3, false);
    go->setActive(true);
    go->transform().setPosition({0, 1, 0});
    bullet->setVelocity(vec3(0, 0, 20));
    step(25);
    EXPECT_EQ(wall->contactEnter, 1) << "the ignored layer passes through the wall";
    EXPECT_GT(go->transform().position().z, 7);
    EXPECT_LT(go->transform().position().y, 0.5f) << "gravity applies again";
    const float before = bullet->velocity().y;
    bullet->addForce(vec3(0, 8, 0), ForceMode::Impulse);
    EXPECT_NEAR(bullet->velocity().y - before, 2, 1e-3f) << "the impulse meets the new mass";
}

TEST_F(PhysicsReactivation, AColliderOffAloneLeavesItsBodyAndComesBackIntoItsShape) {
    ground();
    Rigidbody* crate = ball("Crate", {0, 3, -4}, 0.5f);
    auto* extra = crate->gameObject().addComponent<BoxCollider>();
    extra->size = vec3(3, 0.2f, 3);  // a wide plate: while it is on, rays at x = 1.2 meet the crate
    step(100);
    auto probe = [&] {
        auto hit = world.raycast({1.2f, 5, -4}, {0, -1, 0}, 10);
        return hit && hit->rigidbody.get() == crate;
    };
    ASSERT_TRUE(probe());
    for (int round = 0; round < 3; ++round) {
        extra->setEnabled(false);
        step(2);
        EXPECT_FALSE(probe()) << "round " << round;
        extra->setEnabled(true);
        step(2);
        EXPECT_TRUE(probe()) << "round " << round;
    }
}

TEST_F(PhysicsReactivation, ABodyOffAloneLeavesItsCollidersStaticAndTakesThemBackWhenOn) {
    ground();
    // The body's object and a child holding a second collider: both are its parts while it is on.
    Rigidbody* crate = ball("Crate", {0, 4, -4}, 0.5f);
    GameObject* side = object("Side", {1.5f, 4, -4});
    side->transform().setParent(&crate->gameObject());
    side->addComponent<BoxCollider>()->size = vec3(0.5f);
    auto topAt = [&](float x) {
        auto hit = world.raycast({x, 9, -4}, {0, -1, 0}, 10);
        return hit ? hit->point.y : -1.0f;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        crate->setEnabled(false);
        crate->gameObject().transform().setPosition({0, 4, -4});
        step(30);
        EXPECT_EQ(crate->transform().position().y, 4) << "off, it stays where it was put";
        EXPECT_NEAR(topAt(0), 4.5f, 1e-3f);
        EXPECT_NEAR(topAt(1.5f), 4.25f, 1e-3f);
        crate->setEnabled(true);
        step(90);
        // On again, both shapes fell with it: the ball rests on the ground, the child's box beside it.
        const float y = crate->transform().position().y;
        EXPECT_NEAR(y, 0.5f, 0.05f);
        EXPECT_NEAR(topAt(0), y + 0.5f, 0.05f);
        EXPECT_NEAR(topAt(1.5f), side->transform().position().y + 0.25f, 1e-3f);
        EXPECT_LT(side->transform().position().y, 1.5f);
    }
}

TEST_F(PhysicsReactivation, DestroyingAnObjectWhileItIsOffFreesItsRecords) {
    ASSERT_TRUE(fire());
    engine.destroy(go);
    step(2);
    EXPECT_EQ(engine.findByName("Bullet"), nullptr);
    // A new ball in its place is a body of its own; the old records are gone (the sanitizer
    // build catches a record left pointing at the destroyed components).
    bullet = ball("Bullet", {0, 1, 0}, 0.1f);
    bullet->useGravity = false;
    go = &bullet->gameObject();
    go->setActive(false);
    EXPECT_TRUE(fire());
    EXPECT_TRUE(fire());
}

}  // namespace
}  // namespace tbtest
