// Which overlapping broadphase boxes reach the world's pair rules: what cannot move is never
// weighed against anything else that cannot move, however many of them pile up, while moving
// bodies and triggers still meet them.
#include "physics/PhysicsFixture.h"

namespace tbtest {

using PhysicsPairFilter = PhysicsFixture;

TEST_F(PhysicsPairFilter, APileOfLevelBoxesIsNeverWeighedPairByPairYetABallStillLandsOnIt) {
    // 200 boxes 1 m across, centres within 0.6 m of each other: every two overlap. The pile's
    // top is at y = 0.9; a fixed trigger zone spans y = 0.5 to 2.5, over it and into it.
    constexpr int kPile = 200;
    for (int i = 0; i < kPile; ++i)
        box("Crate", {float(i % 7) * 0.1f, float(i % 5) * 0.1f, float(i % 3) * 0.2f}, {1, 1, 1});
    auto* zone = box("Zone", {0.3f, 1.5f, 0.2f}, {2, 2, 2});
    zone->isTrigger = true;
    auto* zoneLog = zone->gameObject().addComponent<NotificationLog>();
    step(3);
    EXPECT_EQ(world.stats().pairChecks, 0) << "19,900 overlaps, all between things that cannot move";

    Rigidbody* dropped = ball("Ball", {0.3f, 4, 0.2f}, 0.25f);
    auto* ballLog = dropped->gameObject().addComponent<NotificationLog>();
    constexpr int kTicks = 100;  // 2 s: falls 2.85 m in about 0.76 s, then rests
    step(kTicks);
    EXPECT_NEAR(dropped->transform().position().y, 1.15f, 0.03f) << "resting on the pile's top";
    EXPECT_GE(ballLog->contactEnter, 1);
    EXPECT_EQ(zoneLog->triggerEnter, 1);
    EXPECT_EQ(zoneLog->triggerOthers,
              std::vector<Collider*>{dropped->gameObject().getComponent<SphereCollider>()})
        << "the zone hears the ball, never the boxes it overlaps";
    // Each time the broadphase sorts the ball's box in, it meets at most the pile and the zone.
    EXPECT_GT(world.stats().pairChecks, 0);
    EXPECT_LE(world.stats().pairChecks, (kTicks + 1) * (kPile + 1));
}

TEST_F(PhysicsPairFilter, ATriggerThatStartsOrStopsMovingWithABodyMeetsTheLevelOnlyWhileItMoves) {
    box("Wall", {0, 0, 0}, {1, 1, 1});
    auto* zone = box("Zone", {0.5f, 0, 0}, {1, 1, 1});
    zone->isTrigger = true;
    auto* log = zone->gameObject().addComponent<NotificationLog>();
    step(2);
    EXPECT_EQ(log->triggerEnter, 0) << "a fixed zone and a wall never meet";

    auto* carrier = zone->gameObject().addComponent<Rigidbody>();
    carrier->isKinematic = true;
    step(2);
    EXPECT_EQ(log->triggerEnter, 1) << "carried by a body, the zone overlaps the wall";
    EXPECT_EQ(log->triggerStay, 1);

    engine.destroy(static_cast<Component*>(carrier));
    step(2);
    EXPECT_EQ(log->triggerExit, 1) << "fixed again, it no longer follows the wall";
    EXPECT_EQ(log->triggerEnter, 1);
}

}  // namespace tbtest
