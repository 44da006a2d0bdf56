#include "physics/PhysicsFixture.h"

namespace tbtest {

class PhysicsCharacter : public PhysicsFixture {
  protected:
    CharacterController* cc = nullptr;
    void SetUp() override {
        ground();
        GameObject* player = object("Player", {0, 1.0f, 0});
        cc = player->addComponent<CharacterController>();
        cc->radius = 0.4f;
        walk({0, 0, 0}, 5);  // settle onto the ground
    }
    // Walks `frames` frames at 60 fps with the given horizontal velocity and gravity.
    void walk(vec3 horizontalVelocity, int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.frame(1.0f / 60);
            cc->Move((horizontalVelocity + vec3(0, -5, 0)) * (1.0f / 60));
        }
    }
    vec3 pos() const { return cc->transform().position(); }
    // The capsule's lowest point must not be below the surface under it.
    void expectOutside() {
        std::vector<Collider*> out;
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
    EXPECT_NEAR(pos().y, surface + 1.03f, 0.08f) << "on the ramp, not in it or above it";
    EXPECT_TRUE(cc->isGrounded());
    expectOutside();
}

TEST_F(PhysicsCharacter, StopsAtASteepSlope) {
    // 60 degrees, rising from the ground at z = 3.88.
    GameObject* slope = object("Slope", {0, 0, 4});
    slope->transform().setEulerAngles({-60, 0, 0});
    slope->addComponent<BoxCollider>()->size = {6, 0.2f, 8};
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
        flags = cc->Move(vec3(2, -5, 3) * (1.0f / 60));
    }
    EXPECT_TRUE(hasAny(flags, CollisionFlags::Sides));
    EXPECT_LT(pos().z, 2 - 0.25f - 0.39f) << "never inside the wall";
    EXPECT_GT(pos().x, 2.0f) << "kept moving along it";
    expectOutside();
}

TEST_F(PhysicsCharacter, ClimbsAStepButNotAWall) {
    box("Step", {0, 0.1f, 3}, {4, 0.2f, 2});
    box("Block", {3, 0.5f, 3}, {1, 1, 1});
    walk({0, 0, 3}, 60);
    EXPECT_NEAR(pos().y, 1.2f, 0.05f) << "on the 0.2 m step";
    EXPECT_GT(pos().z, 2.5f);
    cc->transform().setPosition({1, 1.0f, 0});
    walk({2, 0, 3}, 60);  // heads for the 1 m block
    EXPECT_LT(pos().y, 1.3f);
}

TEST_F(PhysicsCharacter, StartingInsideABoxEndsOutside) {
    box("Spawned", {0, 1, 0.5f}, {1, 1, 1});
    walk({0, 0, 0}, 3);
    std::vector<Collider*> out;
    auto* spawned = engine.findByName("Spawned")->getComponent<BoxCollider>();
    world.overlapSphere(pos(), 0.39f, LayerMask::all(), out);
    EXPECT_EQ(std::count(out.begin(), out.end(), spawned), 0);
}

}  // namespace tbtest
