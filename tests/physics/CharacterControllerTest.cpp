/*
 * Drives a capsule character over ground, ramps, walls and steps, and checks where it ends up,
 * which contacts and velocity it reports, and how many physics queries its moves cost. The shared
 * fixture lays the ground and settles the character on it before each test body runs. A helper
 * then pairs one engine frame with one move. Two parameterised suites build on that fixture: one
 * compares the motor's query counters before and after a run, the other creates an overlap by hand
 * and expects a single move to resolve it.
 */
#include "physics/PhysicsFixture.h"
#include "platform/data/DataError.h"
#include "platform/data/DataLibrary.h"

namespace tbtest {

class PhysicsCharacter : public PhysicsFixture {
  protected:
    CharacterController* cc = nullptr;
    void SetUp() override {
        // The floor has to exist before the settling walk below, which would otherwise only lower
        // the capsule through empty space.
        ground();
        GameObject* player = object("Player", {0, 1.0f, 0});
        cc = player->addComponent<CharacterController>();
        cc->radius = 0.4f;
        walk({0, 0, 0}, 5);  // settle onto the ground
    }
    // Walks `frames` frames at 60 fps with the given horizontal velocity and gravity.
    void walk(vec3 horizontalVelocity, int frames) {
        // The frame runs before the move, so the checks after walk() see the direct result of the
        // last move. The 5 m/s downwards is constant: it presses the capsule onto the floor but
        // does not build up as a real fall would.
        for (int i = 0; i < frames; ++i) {
            engine.frame(1.0f / 60);
            cc->move((horizontalVelocity + vec3(0, -5, 0)) * (1.0f / 60));
        }
    }
    vec3 pos() const { return cc->transform().position(); }
    // The capsule's lowest point must not be below the surface under it.
    void expectOutside() {
        std::vector<Collider*> out;
        // The sphere sits in the capsule's lower cap, 0.6 m below its middle, and is 1 cm smaller
        // than the 0.4 m radius, so touching does not count as being inside. On flat ground the
        // middle is at 1.02, which leaves the sphere's lowest point at 1.02 - 0.6 - 0.39 = 0.03.
        // The query also finds the character itself, the one hit that is allowed.
        world.overlapSphere(pos() + vec3(0, -0.6f, 0), 0.39f, LayerMask::all(), out);
        for (Collider* c : out) EXPECT_EQ(c, cc) << "inside " << c->gameObject().name;
    }
};

TEST_F(PhysicsCharacter, StandsOnTheGroundAndIsGrounded) {
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().y, 1.0f, 0.03f);
    expectOutside();
}

TEST_F(PhysicsCharacter, WalksUpAGentleRamp) {
    // 20 degrees, rising towards +z from the ground at z = 2.
    GameObject* ramp = object("Ramp", {0, 1.35f, 6});
    ramp->transform().setEulerAngles({-20, 0, 0});
    ramp->addComponent<BoxCollider>()->size = {4, 0.2f, 8};
    walk({0, 0, 3}, 100);
    EXPECT_GT(pos().z, 5);
    float surface = (pos().z - 2) * std::tan(glm::radians(20.0f));
    // A 0.4 m cap resting on a 20 degree plane has its centre 0.4 / cos(20) = 0.43 m straight
    // above the surface, and the capsule's middle is 0.6 m higher, hence 1.03. The tolerance
    // leaves room for the gap the motor keeps.
    EXPECT_NEAR(pos().y, surface + 1.03f, 0.08f) << "on the ramp, not in it or above it";
    EXPECT_TRUE(cc->isGrounded());
    expectOutside();
}

TEST_F(PhysicsCharacter, StopsAtASteepSlope) {
    // 60 degrees, rising from the ground at z = 3.88.
    GameObject* slope = object("Slope", {0, 0, 4});
    slope->transform().setEulerAngles({-60, 0, 0});
    slope->addComponent<BoxCollider>()->size = {6, 0.2f, 8};
    // 180 frames at 3 m/s ask for 9 m, far more than the 3.88 m to the foot of the slope, so the
    // character pushes against it for most of the walk.
    walk({0, 0, 3}, 180);
    EXPECT_LT(pos().y, 1.0f + cc->stepOffset) << "did not climb the slope";
    EXPECT_LT(pos().z, 3.88f);
    expectOutside();
}

TEST_F(PhysicsCharacter, SlidesAlongAWallItWalksIntoAtAnAngle) {
    box("Wall", {0, 1, 2}, {20, 3, 0.5f});
    CollisionFlags flags = CollisionFlags::None;
    for (int i = 0; i < 90; ++i) {
        engine.frame(1.0f / 60);
        // Overwritten by every move, so the check below is about the last one: the character must
        // still be touching the wall at the end.
        flags = cc->move(vec3(2, -5, 3) * (1.0f / 60));
    }
    EXPECT_TRUE(hasAny(flags, CollisionFlags::Sides));
    // The wall's near face is at 2 - 0.25 = 1.75, and 0.39 is the radius less 1 cm.
    EXPECT_LT(pos().z, 2 - 0.25f - 0.39f) << "never inside the wall";
    EXPECT_GT(pos().x, 2.0f) << "kept moving along it";
    expectOutside();
}

TEST_F(PhysicsCharacter, ClimbsAStepButNotAWall) {
    box("Step", {0, 0.1f, 3}, {4, 0.2f, 2});
    box("Block", {3, 0.5f, 3}, {1, 1, 1});
    // 60 frames at 3 m/s cover 3 m, which ends in the middle of the step (z from 2 to 4).
    walk({0, 0, 3}, 60);
    EXPECT_NEAR(pos().y, 1.2f, 0.05f) << "on the 0.2 m step";
    EXPECT_GT(pos().z, 2.5f);
    cc->transform().setPosition({1, 1.0f, 0});
    // Unhindered this would end at x = 2, z = 3 from the start, that is at (3, 3), the middle of
    // the block. Standing on top would put the middle at about 2.02; the bound of 1.3 still admits
    // the 0.2 m step on the way.
    walk({2, 0, 3}, 60);  // heads for the 1 m block
    EXPECT_LT(pos().y, 1.3f);
}

TEST_F(PhysicsCharacter, StartingInsideABoxEndsOutside) {
    box("Spawned", {0, 1, 0.5f}, {1, 1, 1});
    walk({0, 0, 0}, 3);
    std::vector<Collider*> out;
    auto* spawned = engine.findByName("Spawned")->getComponent<BoxCollider>();
    // Counts only the spawned box, because the sphere also finds the character's own collider.
    world.overlapSphere(pos(), 0.39f, LayerMask::all(), out);
    EXPECT_EQ(std::count(out.begin(), out.end(), spawned), 0);
}

TEST_F(PhysicsCharacter, ThePushOutOfOverlappingGeometryIsNotVelocity) {
    // Spawned 5 cm into the floor, then asked to stay where it is.
    GameObject* sunk = object("Sunk", {5, 0.95f, 5});
    auto* c = sunk->addComponent<CharacterController>();
    c->radius = 0.4f;
    engine.frame(1.0f / 60);
    // A zero move still resolves the overlap, and the correction of at least 5 cm must not show up
    // as speed: over one frame it would read as 3 m/s.
    c->move(vec3(0));
    EXPECT_GE(sunk->transform().position().y, 1.0f) << "pushed out";
    EXPECT_LT(glm::length(c->velocity()), 0.01f);
    // A walking move after it reports only the walking.
    engine.frame(1.0f / 60);
    c->move(vec3(0, 0, 3) * (1.0f / 60));
    expectNear(c->velocity(), vec3(0, 0, 3), 0.01f);
}

TEST_F(PhysicsCharacter, KeepsTwoCentimetresFromTheFloorAndFromAWallItWalksInto) {
    box("Wall", {0, 1.5f, 2}, {20, 3, 0.5f});  // near face at z = 1.75
    EXPECT_NEAR(pos().y, 1.02f, 1e-3f);
    walk({0, 0, 3}, 60);
    EXPECT_NEAR(1.75f - (pos().z + cc->radius), 0.02f, 1e-3f);
    EXPECT_NEAR(pos().y, 1.02f, 1e-3f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(PhysicsCharacter, DataCannotSetAGapTheMotorWouldNotKeep) {
    json j =
        json::parse(R"({"name": "P", "components": [{"type": "CharacterController", "skinWidth": 0.08}]})");
    try {
        instantiateJson(engine, j, "level.json");
        // Reached only if the load did not throw; without it an accepted value would let the test
        // pass.
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "level.json");
        EXPECT_EQ(e.jsonPath, "/components/0/skinWidth");
    }
}

TEST_F(PhysicsCharacter, AStepEdgeDoesNotHoldItUpWithGroundItsLayerPassesThrough) {
    // The 60 degree slope of StopsAtASteepSlope, with thin plates on a layer the character
    // passes through stacked 0.1 m apart over it: whatever the height at which the capsule meets
    // the slope, a plate's top lies right past the edge.
    world.setLayerCollision(0, 5, false);
    GameObject* slope = object("Slope", {0, 0, 4});
    slope->transform().setEulerAngles({-60, 0, 0});
    slope->addComponent<BoxCollider>()->size = {6, 0.2f, 8};
    // The plate tops run from 0.06 to 1.16 m, and their near edges lie at z = 3.5, before the foot
    // of the slope.
    for (int i = 0; i < 12; ++i) box("Plate", {0, 0.05f + 0.1f * float(i), 4.5f}, {6, 0.02f, 2}, 5);
    vec3 highest = pos();
    for (int i = 0; i < 180; ++i) {
        walk({0, 0, 3}, 1);
        // Taken after every move and per component, so a climb that slid back down later is still
        // caught, and the highest y and z may come from different frames.
        highest = glm::max(highest, pos());
    }
    EXPECT_LT(highest.y, 1.0f + cc->stepOffset) << "never climbed the slope";
    EXPECT_LT(highest.z, 3.88f);
}

// Queries one move costs once the capsule stands or walks on open ground.
struct BudgetCase {
    const char* name;
    vec3 velocity;  // metres per second, gravity included
    int maxSweeps;  // per move
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class PhysicsCharacterBudget : public PhysicsCharacter, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(PhysicsCharacterBudget, AMoveOnOpenGroundCostsAtMostItsSweepsAndNoPushOutTest) {
    const BudgetCase& c = GetParam();
    walk({0, 0, 0}, 5);
    // A copy, so the counts stay those of this moment while the moves below add to the motor's
    // own.
    CharacterController::MotorQueries before = cc->motorQueries();
    constexpr int kMoves = 60;
    for (int i = 0; i < kMoves; ++i) {
        engine.frame(1.0f / 60);
        cc->move(c.velocity * (1.0f / 60));
    }
    const CharacterController::MotorQueries& after = cc->motorQueries();
    // The bound is on the sum of all 60 moves, for example 120 sweeps when walking, while the
    // push-out tests may not rise at all.
    EXPECT_LE(after.sweeps - before.sweeps, int64_t(c.maxSweeps) * kMoves);
    EXPECT_EQ(after.overlapTests, before.overlapTests) << "nothing moved: no push-out test";
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().y, 1.02f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(OpenGround, PhysicsCharacterBudget,
                         ::testing::Values(BudgetCase{"Standing", {0, -5, 0}, 1},
                                           BudgetCase{"Walking", {3, -5, 2}, 2},
                                           BudgetCase{"WalkingLikeThePlayer", {0, -10, 5}, 2},
                                           BudgetCase{"StandingWithoutGravity", {0, 0, 0}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsCharacter, AMoveInOpenAirCostsNoMoreThanOneSweep) {
    cc->transform().setPosition({0, 10, 0});
    // This move after the jump to a new place stays outside the count.
    walk({0, 0, 0}, 1);
    CharacterController::MotorQueries before = cc->motorQueries();
    walk({3, 0, 2}, 30);  // falling, walking, far from anything
    EXPECT_LE(cc->motorQueries().sweeps - before.sweeps, 30);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_LT(pos().y, 10);
}

// Something that appears in or moves into a standing capsule, or a capsule put inside
// something, is still pushed out although the moves before ran without a push-out test.
enum class Intrusion { CrateSpawned, CrateMovedIn, CapsuleMovedIntoACrate, CapsuleMovedIntoTheRampUnderIt };
// The name becomes part of the test's name, so it must be unique in the suite and made of letters,
// digits or underscores.
struct OverlapCase {
    const char* name;
    Intrusion how;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class PhysicsCharacterOverlap : public PhysicsCharacter, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(PhysicsCharacterOverlap, IsPushedOutOfIt) {
    Intrusion how = GetParam().how;
    BoxCollider* crate = box("Crate", {3, 1, 3}, {1, 1, 1});
    if (how == Intrusion::CapsuleMovedIntoTheRampUnderIt) {
        // The ramp of WalksUpAGentleRamp; its box holds the capsule standing on it.
        GameObject* ramp = object("Ramp", {0, 1.35f, 6});
        ramp->transform().setEulerAngles({-20, 0, 0});
        ramp->addComponent<BoxCollider>()->size = {4, 0.2f, 8};
        // Slightly above the ramp: its surface at z = 5 is 3 * tan(20) = 1.09 m high, so the
        // capsule comes to rest near 2.14 in the ten frames below.
        cc->transform().setPosition({0, 2.3f, 5});
    }
    walk({0, 0, 0}, 10);
    // Without a settled capsule the case would not show that a move following quiet ones notices
    // the overlap.
    ASSERT_TRUE(cc->isGrounded());
    switch (how) {
        case Intrusion::CrateSpawned:
            box("Spawned", {0, 1, 0.5f}, {1, 1, 1});
            break;
        case Intrusion::CrateMovedIn:
            crate->transform().setPosition({0, 1, 0.5f});
            break;
        case Intrusion::CapsuleMovedIntoACrate:
            cc->transform().setPosition({3, 1.02f, 2.5f});
            break;
        case Intrusion::CapsuleMovedIntoTheRampUnderIt:
            // Lowers the capsule into the very collider it already stands on, so no new neighbour
            // gives the overlap away.
            cc->transform().setPosition(pos() - vec3(0, 0.15f, 0));
            break;
    }
    walk({0, 0, 0}, 1);  // out by the end of the first move
    std::vector<Collider*> out;
    // Tests the middle of the capsule; expectOutside() then tests its lower cap.
    world.overlapSphere(pos(), 0.39f, LayerMask::all(), out);
    for (Collider* c : out) EXPECT_EQ(c, cc) << "inside " << c->gameObject().name;
    expectOutside();
}

INSTANTIATE_TEST_SUITE_P(Ways, PhysicsCharacterOverlap,
                         ::testing::Values(OverlapCase{"CrateSpawned", Intrusion::CrateSpawned},
                                           OverlapCase{"CrateMovedIn", Intrusion::CrateMovedIn},
                                           OverlapCase{"CapsuleMovedIntoACrate",
                                                       Intrusion::CapsuleMovedIntoACrate},
                                           OverlapCase{"CapsuleMovedIntoTheRampUnderIt",
                                                       Intrusion::CapsuleMovedIntoTheRampUnderIt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace tbtest

namespace tbtest {

TEST_F(PhysicsCharacter, AMovingBulletStrikesTheCapsuleWhetherOrNotItMoves) {
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "capsule moved every frame" : "capsule left alone");
        Rigidbody* bullet = ball(moving ? "B1" : "B0", pos() + vec3(0, 0.3f, -3), 0.06f);
        bullet->useGravity = false;
        bullet->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
        auto* log = bullet->gameObject().addComponent<NotificationLog>();
        step();
        bullet->setVelocity(vec3(0, 0, 5));
        // At 5 m/s the 60 frames cover 5 m, enough for the 3 m to the capsule. The loop ends at
        // the first contact, so the position checked below is the one at the strike.
        for (int i = 0; i < 60 && log->contactEnter == 0; ++i) {
            engine.frame(1.0f / 60);
            if (moving) cc->move(vec3(0));
        }
        EXPECT_EQ(log->contactEnter, 1);
        EXPECT_LT(bullet->transform().position().z, pos().z) << "it does not pass through";
        // Gone at once, so the second round has only its own bullet in the world.
        engine.destroyImmediate(&bullet->gameObject());
    }
}

}  // namespace tbtest
