/*
 * Checks how rigid bodies move and turn under gravity, forces, explosions and fast flight, and
 * that a simulation gives the same bits at different frame rates. Most tests build bodies with the
 * fixture's helpers, set their properties, advance with step and compare pose and velocity with
 * values worked out by hand for a step of 0.02 s. The determinism test instead drives its own
 * Engine with frames of varying length. StepRecorder counts physics steps there and takes the
 * snapshot, so the runs are compared after equal numbers of steps and not of frames.
 */
#include <cstring>

#include "physics/PhysicsFixture.h"

namespace tbtest {

using PhysicsBody = PhysicsFixture;

TEST_F(PhysicsBody, KinematicBodyHoldsUntilSwitchedToDynamicThenFalls) {
    Rigidbody* rb = ball("Crate", {0, 10, 0});
    rb->isKinematic = true;
    step(20);
    EXPECT_EQ(rb->transform().position().y, 10.0f);
    rb->isKinematic = false;
    step(20);  // 0.4 s of free fall: about 0.78 m
    // The formula is for continuous motion. Moving in 20 steps with the velocity updated first
    // gives 9.81 * 0.0004 * 210, about 0.82 m, so the tolerance has to take in a difference of
    // 0.04 m.
    EXPECT_NEAR(rb->transform().position().y, 10 - 0.5f * 9.81f * 0.4f * 0.4f, 0.05f);
    EXPECT_LT(rb->velocity().y, -3.5f);
    rb->isKinematic = true;
    float held = rb->transform().position().y;
    step(5);
    // The body was falling at over 3.5 m/s when it was switched back, so an exact match shows that
    // none of that speed carries on.
    EXPECT_EQ(rb->transform().position().y, held);
}

TEST_F(PhysicsBody, FrozenRotationStaysFrozenUnderTorqueAndOffCentreHits) {
    ground();
    Rigidbody* locked = ball("Locked", {0, 0.5f, 0});
    Rigidbody* free = ball("Free", {5, 0.5f, 0});
    locked->constraints = RigidbodyConstraints::FreezeRotation;
    step();
    // Both get the same pushes. The free ball is the control: it shows that they are strong enough
    // to turn a body that is not locked.
    for (Rigidbody* rb : {locked, free}) {
        rb->addTorque({3, 5, 2}, ForceMode::Impulse);
        // The point lies 0.5 m above the centre, so the push along x turns the body as well as
        // moving it.
        rb->addForceAtPosition({4, 0, 0}, rb->transform().position() + vec3(0, 0.5f, 0), ForceMode::Impulse);
    }
    step(30);
    EXPECT_EQ(locked->transform().rotation(), quat(1, 0, 0, 0));
    EXPECT_EQ(locked->angularVelocity(), vec3(0));
    EXPECT_GT(locked->transform().position().x, 0.5f) << "still moves";
    // For a rotation, |w| is the cosine of half the angle, so below 0.999 means a turn of more
    // than about 5 degrees. The absolute value is needed because q and -q are the same rotation.
    EXPECT_LT(glm::abs(free->transform().rotation().w), 0.999f) << "the unlocked twin turned";
}

TEST_F(PhysicsBody, ForceModesChangeVelocityByTheirOwnRules) {
    struct Case {
        ForceMode mode;
        float expectedVx;  // after one step, mass 2
    };
    // Force and Acceleration act over the 0.02 s of the step, the other two at once, and the mass
    // of 2 divides only Force and Impulse. That gives 0.1, 0.2, 5 and 10 m/s.
    const Case cases[] = {
        {ForceMode::Force, 10 * 0.02f / 2},
        {ForceMode::Acceleration, 10 * 0.02f},
        {ForceMode::Impulse, 10 / 2.0f},
        {ForceMode::VelocityChange, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Rigidbody* rb = ball("B", {0, 0, 0});
        rb->mass = 2;
        rb->useGravity = false;
        step();
        rb->addForce({10, 0, 0}, c.mode);
        step();
        EXPECT_NEAR(rb->velocity().x, c.expectedVx, 1e-4f);
        // The next case puts its ball in the same place, so this one has to be gone at once or the
        // two would overlap.
        engine.destroyImmediate(&rb->gameObject());
    }
}

TEST_F(PhysicsBody, ExplosionPushesAwayWeakeningWithDistanceAndNotBeyondTheRadius) {
    vec3 centre{0, 0, 0};
    struct Case {
        vec3 pos;
        float expectedSpeed;  // force 100, radius 10, mass 1: 100 * (1 - d / 10)
    };
    // (0, 6, 8) lies exactly on the radius, sqrt(36 + 64) = 10, and gets 0. For (0, -12, 0) the
    // formula would give -20, a pull towards the centre, so the expected value is 0 there too.
    // (-3, 0, 4) is 5 m away like the second case, but in a slanting direction.
    const Case cases[] = {
        {{2, 0, 0}, 80}, {{0, 0, -5}, 50}, {{0, 6, 8}, 0}, {{0, -12, 0}, 0}, {{-3, 0, 4}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos.x * 100 + c.pos.y * 10 + c.pos.z);
        Rigidbody* rb = ball("B", c.pos, 0.2f);
        rb->useGravity = false;
        rb->addExplosionForce(100, centre, 10);
        // Read without a step in between: in the default mode the push changes the velocity at
        // once.
        vec3 v = rb->velocity();
        EXPECT_NEAR(glm::length(v), c.expectedSpeed, 1e-3f);
        // A body that got no push has no direction, and normalizing a zero vector would divide by
        // zero.
        if (c.expectedSpeed > 0) expectNear(glm::normalize(v), glm::normalize(c.pos - centre), 1e-5f);
        engine.destroyImmediate(&rb->gameObject());
    }
}

TEST_F(PhysicsBody, AnExplosionAsAForceActsOverOneStepOnly) {
    // 100 N at 2 m of a radius of 10 on 1 kg for one 0.02 s step: 1.6 m/s, and no more after it.
    Rigidbody* rb = ball("B", {2, 0, 0}, 0.2f);
    rb->useGravity = false;
    rb->addExplosionForce(100, vec3(0), 10, ForceMode::Force);
    // In Force mode the push waits for the next step, so nothing shows yet.
    EXPECT_NEAR(glm::length(rb->velocity()), 0, 1e-5f);
    step();
    expectNear(rb->velocity(), vec3(1.6f, 0, 0), 1e-4f);
    step(3);
    expectNear(rb->velocity(), vec3(1.6f, 0, 0), 1e-4f);
}

std::string modeName(const ::testing::TestParamInfo<CollisionDetectionMode>& info) {
    // Indexed by the enum's value, so the names must stand in the order of the enumerators, and a
    // new mode in the list below needs an entry here.
    static const char* const names[] = {"Discrete", "Continuous", "ContinuousDynamic",
                                        "ContinuousSpeculative"};
    return names[int(info.param)];
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from the fixture.
class PhysicsContinuous : public PhysicsFixture,
                          public ::testing::WithParamInterface<CollisionDetectionMode> {};

TEST_P(PhysicsContinuous, FastSmallBodyAndThinWall) {
    // Flying straight, and turned and spinning as a thrown blade does.
    const quat turns[] = {quat(1, 0, 0, 0), glm::angleAxis(0.7f, glm::normalize(vec3(1, 2, 0.5f)))};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The two lanes are 20 m apart and the walls 4 m wide, so the flights do not touch each
        // other.
        float x = float(i) * 20;
        box("Wall", {x, 0, 95}, {4, 4, 0.1f});  // 30 steps of flight first
        GameObject* go = object("Bullet", {x, 0, 0});
        go->transform().setRotation(turns[i]);
        go->addComponent<BoxCollider>()->size = vec3(0.1f);
        Rigidbody* bullet = go->addComponent<Rigidbody>();
        bullet->useGravity = false;
        bullet->collisionDetectionMode = GetParam();
        bullet->setVelocity({0, 0, 150});  // 3 m per step
        if (i) bullet->setAngularVelocity({0, 0, 20});
        step(40);
        float z = bullet->transform().position().z;
        // At 3 m a step the centre is at z = 93 after 31 steps and at 96 after 32. The wall fills
        // only 94.95 to 95.05, so the bullet overlaps it at the end of neither step, and only a
        // sweep between them can find the hit.
        if (GetParam() == CollisionDetectionMode::Discrete)
            EXPECT_GT(z, 96) << "without sweeping it tunnels: the case is a real one";
        else
            EXPECT_LT(z, 95);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PhysicsContinuous,
                         ::testing::Values(CollisionDetectionMode::Discrete,
                                           CollisionDetectionMode::Continuous,
                                           CollisionDetectionMode::ContinuousDynamic,
                                           CollisionDetectionMode::ContinuousSpeculative),
                         modeName);

TEST_F(PhysicsBody, TurnedBodiesSweepToo) {
    // A lone centred collider is the body's own shape whatever the object's rotation; as a
    // compound of one (from rounding in its pose) it would not be swept and would tunnel.
    for (int i = 0; i < 12; ++i) {
        float x = float(i) * 3;
        box("Wall", {x, 0, 5}, {2, 2, 0.1f});
        Rigidbody* bullet = ball("Bullet", {x, 0, 0}, 0.05f);
        // Twelve different turns, from (10, 20, 30) to (87, 163, 63) degrees, since rounding in
        // the pose may show up for some angles and not for others.
        bullet->transform().setEulerAngles(
            {10.0f + float(i) * 7, 20.0f + float(i) * 13, 30.0f + float(i) * 3});
        bullet->useGravity = false;
        bullet->collisionDetectionMode = CollisionDetectionMode::Continuous;
        bullet->setVelocity({0, 0, 150});
    }
    step(10);
    // Ten steps would carry a bullet that missed its wall to z = 30.
    for (Rigidbody* rb : engine.findComponents<Rigidbody>()) EXPECT_LT(rb->transform().position().z, 5);
}

TEST_F(PhysicsBody, RemovedBodyLeavesItsCollidersAsStaticGeometry) {
    Rigidbody* rb = ball("B", {0, 5, 0});
    step(10);
    // The cast picks out the component alone: the object and its collider stay, and "B" is still
    // found by name below.
    engine.destroy(static_cast<Component*>(rb));
    step();  // the destroy happens at the end of this frame, after its physics step
    // Taken only now, because the body still falls during the frame in which it is destroyed.
    float y = engine.findByName("B")->transform().position().y;
    step(10);
    EXPECT_EQ(engine.findByName("B")->getComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(engine.findByName("B")->transform().position().y, y);
    auto hit = world.raycast({0, 20, 0}, {0, -1, 0}, 40);
    ASSERT_TRUE(hit);
    // The ray comes straight down on the top of the ball, 0.5 m above its centre. The collider is
    // still hit but no longer belongs to a body.
    EXPECT_EQ(hit->rigidbody, nullptr);
    EXPECT_NEAR(hit->point.y, y + 0.5f, 1e-3f);
}

// Records every body's pose and velocity once 100 physics steps have run.
struct StepRecorder : Component {
    std::vector<Rigidbody*> bodies;
    // Thirteen floats per body: position, rotation with w first, velocity, angular velocity. It
    // stays empty until the snapshot is taken, and runPile uses that to end its loop.
    std::vector<float> snapshot;
    int seen = 0;
    void onPhysicsStep() override {
        // The n-th call runs before step n, so the 101st sees the result of 100 steps.
        if (++seen != 101) return;
        for (Rigidbody* rb : bodies) {
            vec3 p = rb->transform().position(), v = rb->velocity(), w = rb->angularVelocity();
            quat q = rb->transform().rotation();
            for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z, w.x, w.y, w.z})
                snapshot.push_back(f);
        }
    }
};

// Builds the same pile in its own engine on each call, with the same poses, shapes and order of
// creation, so the frame length is the only thing that differs between runs.
std::vector<float> runPile(int framesPerSecond) {
    Engine e;
    GameObject* g = e.createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->size = {20, 1, 20};
    GameObject* rec = e.createObject("Recorder");
    auto* r = rec->addComponent<StepRecorder>();
    for (int i = 0; i < 12; ++i) {
        GameObject* go = e.createObject("Body");
        // Heights rise by 1.1 m from 1 to 13.1, and the small shifts in x and z make the bodies
        // land off centre on one another instead of forming a straight stack.
        go->transform().setPosition({0.3f * float(i % 3), 1 + 1.1f * float(i), 0.2f * float(i % 2)});
        go->transform().setEulerAngles({float(i * 7), float(i * 13), 0});
        if (i % 2)
            go->addComponent<BoxCollider>();
        else
            go->addComponent<SphereCollider>();
        r->bodies.push_back(go->addComponent<Rigidbody>());
    }
    e.runPendingStarts();
    float dt = 1.0f / float(framesPerSecond);
    // The 101st call comes after about 2 s of simulated time, so 3 s of frames are enough. If it
    // never came, the result would be empty and the caller's size check would fail.
    for (int i = 0; i < framesPerSecond * 3 && r->snapshot.empty(); ++i) e.frame(dt);
    return r->snapshot;
}

class PhysicsDeterminism : public ::testing::TestWithParam<int> {};

TEST_P(PhysicsDeterminism, BodiesReachBitIdenticalStatesAtAnyFrameRate) {
    // Static, so the reference is run once and shared by the frame rates tested in this process.
    static const std::vector<float> reference = runPile(50);  // one tick per frame
    ASSERT_EQ(reference.size(), 12u * 13u);
    std::vector<float> got = runPile(GetParam());
    ASSERT_EQ(got.size(), reference.size());
    // Compares bits, not values: even 0.0 against -0.0 would count as a difference.
    EXPECT_EQ(std::memcmp(got.data(), reference.data(), got.size() * sizeof(float)), 0);
    // Offset 8 is the vertical velocity, here of body 7, and offset 1 the height, here of body 0,
    // measured against 0.5, where a ball of that radius rests on the ground.
    EXPECT_GT(std::abs(reference[7 * 13 + 8]) + std::abs(reference[0 * 13 + 1] - 0.5f), 0)
        << "the pile moved";
}

// A frame spans about 1.67 steps of 0.02 s at 30 fps and 0.35 at 144 fps, so both frames with two
// steps and frames with none occur.
INSTANTIATE_TEST_SUITE_P(FrameRates, PhysicsDeterminism, ::testing::Values(30, 60, 120, 144),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

}  // namespace tbtest
