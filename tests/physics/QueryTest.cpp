#include <algorithm>

#include "physics/PhysicsFixture.h"
#include "platform/physics/PhysicsFieldIO.h"

namespace tbtest {

// Walls are 1 thick, so the faces turned to the origin are at z = 4.5, 9.5 and, for the trigger,
// 2.5. The members are initialized after the base class, which is why they can use its engine and
// helpers.
class PhysicsQuery : public PhysicsFixture {
  protected:
    // Three walls across the +z axis at z = 5 (layer 1), 10 (layer 2) and a trigger at z = 3 (layer 1).
    BoxCollider* near_ = box("Near", {0, 0, 5}, {4, 4, 1}, 1);
    BoxCollider* far_ = box("Far", {0, 0, 10}, {4, 4, 1}, 2);
    BoxCollider* trigger_ = [&] {
        auto* t = box("Trigger", {0, 0, 3}, {4, 4, 1}, 1);
        t->isTrigger = true;
        return t;
    }();
};

TEST_F(PhysicsQuery, RaycastReturnsTheClosestColliderTheMaskAllowsAndSkipsTriggers) {
    struct Case {
        LayerMask mask;
        Collider* expected;
        float distance;
    };
    const Case cases[] = {
        {LayerMask::all(), near_, 4.5f},
        {LayerMask{1u << 1}, near_, 4.5f},
        {LayerMask{1u << 2}, far_, 9.5f},
        {LayerMask{1u << 0 | 1u << 3}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.bits);
        // The direction has length 2 while the expected distances are in world units, so the query
        // must normalize it. The trigger shares layer 1 with the near wall and stands in front of
        // it, so a hit at 4.5 shows it was skipped.
        auto hit = world.raycast({0, 0, 0}, {0, 0, 2}, 100, c.mask);
        if (!c.expected) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, c.expected);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.z, -1, 1e-4f);
        EXPECT_EQ(hit->gameObject(), &c.expected->gameObject());
    }
    // The near face is at 4.5, just past this limit.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 4.4f)) << "stops at maxDistance";
}

TEST_F(PhysicsQuery, SphereCastReportsTravelToTheFirstAllowedCollider) {
    auto hit = world.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100, LayerMask::all());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near_);
    EXPECT_NEAR(hit->distance, 4.0f, 0.02f);  // the sphere's front reaches the wall face at 4.5
    // The mask leaves out the near wall, so the sphere passes it and stops at 9.5 - 0.5 = 9.
    hit = world.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100, LayerMask{1u << 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far_);
    EXPECT_NEAR(hit->distance, 9.0f, 0.02f);
    // Passing beside the walls (they end at x = 2) with the sphere's edge 0.1 clear.
    EXPECT_FALSE(world.sphereCast({2.6f, 0, 0}, 0.5f, {0, 0, 1}, 100, LayerMask::all()));
}

// A wide sphere swept past boxes on its path and ones it only grazes, nearer: whatever order the
// broadphase meets them in, the sweep reports exactly the hit the nearest of them gives alone.
TEST_F(PhysicsFixture, WideSphereCastHitsAsTheNearestBoxAloneWould) {
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 24; ++i)
        boxes.push_back(box("OnPath", {float(i % 3) - 1, 0, 14 + float(i)}, {1, 1, 1}, 10));
    for (int i = 0; i < 6; ++i)
        boxes.push_back(box("Grazed", {i % 2 ? 5.2f : -5.2f, float(i / 2) - 1, 8 + float(i)}, {1, 1, 1}, 10));
    const vec3 from(0.3f, 0.2f, 0), dir = glm::normalize(vec3(0.01f, -0.005f, 1));
    auto cast = [&] { return world.sphereCast(from, 5, dir, 40, LayerMask{1u << 10}); };
    std::optional<RaycastHit> nearest;
    for (BoxCollider* only : boxes) {
        for (BoxCollider* b : boxes) b->setEnabled(b == only);
        step();
        if (auto hit = cast(); hit && (!nearest || hit->distance < nearest->distance)) nearest = hit;
    }
    for (BoxCollider* b : boxes) b->setEnabled(true);
    step();
    auto hit = cast();
    ASSERT_TRUE(nearest);
    ASSERT_EQ(nearest->collider->gameObject().name, "Grazed");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, nearest->collider);
    EXPECT_EQ(hit->distance, nearest->distance);
    EXPECT_EQ(hit->point, nearest->point);
}

// A wide sphere passes over what it starts in or never comes near, judged from where the body
// stands now: a kinematic body moved and synced since the last step keeps its old broadphase box
// until the next step, and a cast must meet it at its new place, not pass it over for the old.
TEST_F(PhysicsFixture, WideSphereCastMeetsAMovedBodyWhereItNowStands) {
    struct Case {
        const char* what;
        vec3 before, after;
        bool hit;
    };
    const Case cases[] = {
        {"moved from inside the start out onto the path", {0.5f, 0, 1}, {0, 0, 12}, true},
        {"moved from the path to wholly inside the start", {0, 0, 12}, {0.5f, 0, 1}, false},
        {"stayed on the path", {0, 0, 12}, {0, 0, 12}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* go = object("Mover", c.before, 10);
        go->addComponent<BoxCollider>();
        go->addComponent<Rigidbody>()->isKinematic = true;
        step();
        go->transform().setPosition(c.after);
        world.syncTransforms();
        auto hit = world.sphereCast({0, 0, 0}, 5, {0, 0, 1}, 40, LayerMask{1u << 10});
        EXPECT_EQ(bool(hit), c.hit);
        if (hit && c.hit) {
            EXPECT_EQ(hit->collider, go->getComponent<BoxCollider>());
            EXPECT_NEAR(hit->distance, 12 - 0.5f - 5, 0.02f);  // the sphere's front meets the box's face
        }
        engine.destroy(go);
        step();
    }
}

TEST_F(PhysicsQuery, OverlapSphereReturnsEveryPartlyInsideColliderOnce) {
    std::vector<Collider*> out;
    out.reserve(8);
    // Reaches 0.1 into the near wall (face at z = 4.5), not the far one.
    EXPECT_EQ(world.overlapSphere({0, 0, 3.4f}, 1.2f, LayerMask::all(), out), 1);
    EXPECT_EQ(out, std::vector<Collider*>{near_});
    EXPECT_EQ(world.overlapSphere({0, 0, 3.4f}, 1.0f, LayerMask::all(), out), 0) << "just short of the face";
    // From 7.5 the near wall's back face at 5.5 and the far wall's front at 9.5 are both 2 away,
    // inside the radius of 3. The trigger ends at 3.5, which is 4 away.
    EXPECT_EQ(world.overlapSphere({0, 0, 7.5f}, 3, LayerMask::all(), out), 2);
    EXPECT_EQ(world.overlapSphere({0, 0, 7.5f}, 3, LayerMask{1u << 2}, out), 1);
    // The previous call found two colliders, so a single entry shows that the list is replaced and
    // not appended to.
    EXPECT_EQ(out, std::vector<Collider*>{far_});
}

TEST_F(PhysicsQuery, ChildCollidersOfABodyAreHitAndOverlappedOneByOne) {
    GameObject* root = object("Body", {20, 0, 0}, 3);
    auto* rb = root->addComponent<Rigidbody>();
    // Without gravity the body stays where the rays expect it.
    rb->useGravity = false;
    auto* own = root->addComponent<BoxCollider>();
    GameObject* arm = engine.createObject("Arm", root);
    arm->setLayer(4);
    arm->transform().setLocalPosition({0, 3, 0});
    auto* armBox = arm->addComponent<BoxCollider>();

    auto hit = world.raycast({20, 3, -5}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, armBox);
    EXPECT_EQ(hit->rigidbody, rb);
    // The hit names the child's collider, but its object is the one that holds the Rigidbody.
    EXPECT_EQ(hit->gameObject(), root);
    EXPECT_FALSE(world.raycast({20, 3, -5}, {0, 0, 1}, 20, LayerMask{1u << 3}))
        << "the arm's own layer counts";

    std::vector<Collider*> out;
    // The sphere reaches from y = 0.3 to 2.7. The root's box ends at 0.5 and the arm's begins at
    // 2.5, so it enters each by 0.2.
    EXPECT_EQ(world.overlapSphere({20, 1.5f, 0}, 1.2f, LayerMask::all(), out), 2);
    // Searching the list leaves the order of results open.
    EXPECT_NE(std::find(out.begin(), out.end(), own), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), armBox), out.end());
    EXPECT_EQ(world.overlapSphere({20, 1.5f, 0}, 1.2f, LayerMask{1u << 4}, out), 1);
}

TEST_F(PhysicsQuery, AKeptHitReadsAsEmptyOnceItsColliderAndBodyAreDestroyed) {
    for (bool withBody : {true, false}) {
        SCOPED_TRACE(withBody ? "a rigid body's collider" : "a static collider");
        GameObject* root = object("Body", {20, 0, 0});
        if (withBody) root->addComponent<Rigidbody>()->useGravity = false;
        root->addComponent<BoxCollider>();
        auto hit = world.raycast({20, 0, -5}, {0, 0, 1}, 20);
        ASSERT_TRUE(hit);
        ASSERT_EQ(hit->gameObject(), root);
        RaycastHit kept = *hit;
        EXPECT_EQ(kept.transform(), &root->transform());
        engine.destroy(root);
        step();  // deferred destroys run at the end of the frame
        EXPECT_EQ(kept.collider, nullptr);
        EXPECT_EQ(kept.rigidbody, nullptr);
        EXPECT_EQ(kept.gameObject(), nullptr);
        EXPECT_EQ(kept.transform(), nullptr);
        json dumped = FieldIO<RaycastHit>::write(kept);
        EXPECT_TRUE(dumped["collider"].is_null());
        EXPECT_EQ(dumped["distance"], 4.5f) << "the rest of the hit is kept as it was";
    }
}

TEST_F(PhysicsQuery, BoundsFollowScaleAndRotationAndFitToAMesh) {
    GameObject* go = object("Scaled", {1, 2, 3});
    go->transform().setLocalScale({2, 1, 1});
    go->transform().setEulerAngles({0, 90, 0});
    auto* b = go->addComponent<BoxCollider>();
    b->size = {1, 2, 4};
    // Half sizes are (0.5, 1, 2), and scale makes them (1, 1, 2). The quarter turn about y swaps x
    // and z, giving (2, 1, 1).
    Bounds bounds = b->bounds();
    EXPECT_NEAR(bounds.extents.x, 2, 1e-5f);  // the local z extent, turned onto x
    EXPECT_NEAR(bounds.extents.y, 1, 1e-5f);
    EXPECT_NEAR(bounds.extents.z, 1, 1e-5f);  // the local x extent, doubled by scale
    expectNear(b->closestPointOnBounds({10, 2, 3}), vec3(3, 2, 3), 1e-5f);
    EXPECT_EQ(b->closestPointOnBounds({1.5f, 2, 3}), vec3(1.5f, 2, 3)) << "inside stays put";
    // The physics shape matches: a ray along x meets the face at x = 1 + 2.
    auto hit = world.raycast({10, 2, 3}, {-1, 0, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 3, 1e-3f);

    Mesh m;
    // The corners run from (-1, 0, -2) to (3, 5, 2), so the centre is (1, 2.5, 0) and the size (4,
    // 5, 4). The object's own scale and rotation do not enter into it.
    m.positions = {{-1, 0, 2}, {3, 1, 2}, {0, 5, -2}};
    b->fitToMesh(m);
    EXPECT_EQ(b->center, vec3(1, 2.5f, 0));
    EXPECT_EQ(b->size, vec3(4, 5, 4));
}

}  // namespace tbtest
