/*
 * Builds one plain box among colliders that must be skipped, collects the scene's triangles once,
 * and checks their count, winding and world position.
 */
#include "platform/physics/StaticGeometry.h"

#include "physics/PhysicsFixture.h"

namespace tbtest {

using PhysicsStaticGeometry = PhysicsFixture;

TEST_F(PhysicsStaticGeometry, BoxesGiveOutwardTrianglesAndMovingOrTriggerCollidersAreLeftOut) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    box("Zone", {5, 5, 5}, {1, 1, 1})->isTrigger = true;
    ball("Crate", {0, 3, 0});
    GameObject* player = object("Player", {2, 1, 0});
    player->addComponent<CharacterController>();
    std::vector<vec3> v;
    std::vector<int> idx;
    collectStaticGeometry(engine, v, idx);
    ASSERT_EQ(idx.size(), 36u) << "only the floor's 12 triangles";
    int up = 0;
    for (size_t t = 0; t < idx.size(); t += 3) {
        vec3 a = v[size_t(idx[t])], b = v[size_t(idx[t + 1])], c = v[size_t(idx[t + 2])];
        vec3 n = glm::normalize(glm::cross(b - a, c - a));
        // From the box's centre to the triangle's centroid; a box is convex, so an outward normal
        // has a positive dot with it, 0.5 for the top face.
        vec3 out = (a + b + c) / 3.0f - vec3(0, -0.5f, 0);
        EXPECT_GT(glm::dot(n, out), 0) << "triangle " << t / 3 << " faces inwards";
        if (n.y > 0.99f) {
            ++up;
            EXPECT_NEAR(a.y, 0, 1e-5f);
        }
    }
    // The top face is one quad, split into two triangles.
    EXPECT_EQ(up, 2);
}

}  // namespace tbtest
