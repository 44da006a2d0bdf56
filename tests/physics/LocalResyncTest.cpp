// Showing, hiding or changing one object among many: the world brings only that object's
// colliders and bodies (and those below it) up to date, and everything else stays as it was.
#include <algorithm>

#include "physics/PhysicsFixture.h"

namespace tbtest {
namespace {

constexpr int kPillars = 10;

// A row of pillars on the ground, each with a ball-shaped knob on a child object, and a
// listening ball resting on top of each of two pillars.
class PhysicsLocalResync : public PhysicsFixture {
  protected:
    std::vector<BoxCollider*> pillars;
    std::vector<SphereCollider*> knobs;
    Rigidbody* onHidden = nullptr;  // rests on the pillar that is hidden
    Rigidbody* onKept = nullptr;    // rests on one that stays

    static float pillarX(int i) { return float(i) * 2 - 9; }
    void SetUp() override {
        ground();
        for (int i = 0; i < kPillars; ++i) {
            pillars.push_back(box("Pillar", {pillarX(i), 1, 0}, {1, 2, 1}));
            GameObject* knob = engine.createObject("Knob", &pillars.back()->gameObject());
            knob->transform().setLocalPosition({0, 0, 1});
            knobs.push_back(knob->addComponent<SphereCollider>());
            knobs.back()->radius = 0.4f;
        }
        onHidden = ball("OnHidden", {pillarX(4), 2.3f, 0}, 0.3f);
        onKept = ball("OnKept", {pillarX(6), 2.3f, 0}, 0.3f);
        for (Rigidbody* rb : {onHidden, onKept}) rb->gameObject().addComponent<NotificationLog>();
        step(50);
    }
    GameObject& hidden() { return pillars[4]->gameObject(); }
    NotificationLog& log(Rigidbody* rb) { return *rb->gameObject().getComponent<NotificationLog>(); }
    // Every collider the world shows a query, in no particular order.
    std::vector<Collider*> everything() {
        std::vector<Collider*> out;
        world.overlapSphere({0, 0, 0}, 30, LayerMask::all(), out);
        std::sort(out.begin(), out.end());
        return out;
    }
    Collider* hitDown(float x, float z) {
        auto hit = world.raycast({x, 5, z}, {0, -1, 0}, 10);
        return hit ? hit->collider.get() : nullptr;
    }
};

TEST_F(PhysicsLocalResync, HidingTakesOutExactlyTheObjectsCollidersAndShowingPutsThemBack) {
    const std::vector<Collider*> all = everything();
    ASSERT_EQ(all.size(), size_t(2 * kPillars + 3));
    ASSERT_EQ(log(onHidden).contactEnter, 1);
    const PhysicsStats before = world.stats();

    hidden().setActive(false);
    // Before any step: the pillar and the knob on its child are gone, every other collider is not.
    std::vector<Collider*> expected = all;
    std::erase(expected, pillars[4]);
    std::erase(expected, knobs[4]);
    EXPECT_EQ(everything(), expected);
    EXPECT_NE(hitDown(pillarX(4), 1), knobs[4]) << "the ray reaches the ground through the hidden knob";
    EXPECT_EQ(hitDown(pillarX(5), 1), knobs[5]);
    step();
    EXPECT_EQ(log(onHidden).contactExit, 1) << "the ball it held hears the end of the touch";
    step(60);
    EXPECT_LT(onHidden->transform().position().y, 0.5f) << "and falls to the ground";
    EXPECT_EQ(log(onKept).contactExit, 0);
    EXPECT_NEAR(onKept->transform().position().y, 2.3f, 0.02f) << "the other pillar holds its ball";

    hidden().setActive(true);
    EXPECT_EQ(everything(), all) << "shown, both are seen again before the next step";
    EXPECT_EQ(hitDown(pillarX(4), 1), knobs[4]);
    onHidden->transform().setPosition({pillarX(4), 2.5f, 0});
    onHidden->setVelocity(vec3(0));
    const int enters = log(onHidden).contactEnter;
    step(40);
    EXPECT_GT(log(onHidden).contactEnter, enters);
    EXPECT_EQ(log(onHidden).lastContact.collider, pillars[4]) << "a ball dropped on it lands on it again";
    EXPECT_NEAR(onHidden->transform().position().y, 2.3f, 0.02f);

    // Nothing of this walked the whole world: the lookups were of the two shown colliders only.
    EXPECT_EQ(world.stats().fullSyncs, before.fullSyncs);
    EXPECT_GT(world.stats().partialSyncs, before.partialSyncs);
    EXPECT_EQ(world.stats().ownerLookups - before.ownerLookups, 2);
}

TEST_F(PhysicsLocalResync, ABodyShownAgainGoesOnWithTheVelocityItHadAndRestsAsBefore) {
    // Falling in open air, hidden mid-fall for 20 steps.
    Rigidbody* stone = ball("Stone", {12, 40, 12}, 0.2f);
    step(10);
    const vec3 v = stone->velocity(), p = stone->transform().position();
    ASSERT_LT(v.y, -1);
    stone->gameObject().setActive(false);
    step(20);
    EXPECT_EQ(stone->transform().position(), p);
    auto through = world.raycast({12, 60, 12}, {0, -1, 0}, 100);
    EXPECT_TRUE(through && through->rigidbody.get() != stone) << "off, rays pass where it hangs";
    stone->gameObject().setActive(true);
    EXPECT_EQ(stone->velocity(), v);
    step();
    const float dt = Time::fixedDeltaTime;
    expectNear(stone->velocity(), v + world.gravity * dt, 1e-4f);
    expectNear(stone->transform().position(), p + (v + world.gravity * dt) * dt, 1e-4f);

    // A ball asleep on its pillar, hidden and shown: it comes back awake where it was and
    // falls asleep there again.
    step(200);
    ASSERT_TRUE(onKept->isSleeping());
    const vec3 rest = onKept->transform().position();
    onKept->gameObject().setActive(false);
    step();
    onKept->gameObject().setActive(true);
    step();
    EXPECT_FALSE(onKept->isSleeping());
    step(200);
    EXPECT_TRUE(onKept->isSleeping());
    expectNear(onKept->transform().position(), rest, 0.01f);
}

TEST_F(PhysicsLocalResync, AComponentOrParentChangeLooksUpOnlyTheCollidersOnThatObjectAndBelow) {
    // One pillar becomes a body, lifted clear of the ball it held: it and its knob are looked up
    // again, and they fall as one.
    PhysicsStats before = world.stats();
    auto* rb = hidden().addComponent<Rigidbody>();
    hidden().transform().setPosition({pillarX(4), 6, 6});
    step(80);
    EXPECT_EQ(world.stats().ownerLookups - before.ownerLookups, 2);
    EXPECT_NEAR(rb->transform().position().y, 1, 0.05f) << "back on the ground";
    EXPECT_NEAR(knobs[4]->transform().position().y, 1, 0.05f) << "the knob came down with it";

    // A listener on another pillar: only that pillar's collider learns whom it tells.
    before = world.stats();
    auto* listener = pillars[2]->gameObject().addComponent<NotificationLog>();
    Rigidbody* dropped = ball("Dropped", {pillarX(2), 3, 0}, 0.3f);
    step(40);
    EXPECT_EQ(world.stats().ownerLookups - before.ownerLookups, 3) << "the pillar, its knob and the new ball";
    EXPECT_EQ(listener->contactEnter, 1);
    EXPECT_NEAR(dropped->transform().position().y, 2.3f, 0.02f);

    // A knob moved under the body: it becomes one of the body's parts and moves with it.
    before = world.stats();
    knobs[8]->transform().setParent(&hidden(), true);
    rb->setVelocity({0, 10, 0});
    step(5);
    EXPECT_EQ(world.stats().ownerLookups - before.ownerLookups, 1);
    EXPECT_GT(knobs[8]->transform().position().y, 1.5f);
    EXPECT_EQ(world.stats().fullSyncs, 0);
}

}  // namespace
}  // namespace tbtest
