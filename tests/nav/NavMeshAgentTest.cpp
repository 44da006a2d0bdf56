/*
 * Runs agents frame by frame through small baked levels and checks where they stand, what
 * velocity, path and steering target they report, and how they react to being stopped, switched
 * off, warped or left without a mesh. The fixture holds one Engine per test; its helpers bake a
 * level into that engine's NavMeshSystem and put agents on it, and engine.frame calls with a fixed
 * step do the moving. Tests that repeat a case for several values build a fresh Engine inside the
 * loop instead, so that no agent, collider or mesh carries over to the next value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nav/NavTestLevels.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSystem.h"

namespace {

using namespace tb;
using navtest::Triangles;

constexpr float kDt = 1 / 60.f;

// Leaves height out, so a target at y = 1 above the floor is measured by the spot beneath it.
float flatDistance(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

struct NavAgentTest : ::testing::Test {
    Engine engine;
    // Bound to the engine declared above it, so the two members must keep this order.
    NavMeshSystem& nav = engine.system<NavMeshSystem>();

    // A failed ASSERT leaves only this function, which is why it returns void; the calling test
    // runs on with the failure recorded.
    void bake(const Triangles& level, const std::vector<JumpLink>& links = {}) {
        NavStatus st = nav.bake(level.vertices, level.indices, NavBakeSettings{}, links);
        ASSERT_TRUE(st.ok()) << st.error;
    }
    // The position is set before the component is added, so the agent starts out at p and not at
    // the origin.
    NavMeshAgent* agentAt(vec3 p) {
        GameObject* go = engine.createObject("Agent");
        go->transform().setPosition(p);
        return go->addComponent<NavMeshAgent>();
    }
    // Runs frames until the agent has stood still for half a second, or the limit.
    void runUntilSettled(NavMeshAgent& a, int maxFrames = 1200) {
        int still = 0;
        // A single moving frame puts the count back to 0, so the standstill must last 30 frames in
        // a row. Hitting maxFrames (1200 frames are 20 s) is not reported, so callers have to
        // check the final position themselves.
        for (int i = 0; i < maxFrames && still < 30; ++i) {
            engine.frame(kDt);
            still = glm::length(a.velocity()) < 1e-3f ? still + 1 : 0;
        }
    }
};

TEST_F(NavAgentTest, WalksRoundAWallAndComesToRestAtItsStoppingDistance) {
    for (float stop : {0.0f, 1.5f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "stoppingDistance " << stop);
        Engine e;
        NavMeshSystem& sys = e.system<NavMeshSystem>();
        Triangles level = navtest::wallLevel();
        ASSERT_TRUE(sys.bake(level.vertices, level.indices, {}).ok());
        GameObject* go = e.createObject("Agent");
        go->transform().setPosition({0, 0, -5});
        auto* a = go->addComponent<NavMeshAgent>();
        a->stoppingDistance = stop;
        const vec3 goal{0, 0, 5};
        ASSERT_TRUE(a->setDestination(goal));

        float widest = 0;
        bool crossedThroughWall = false;
        vec3 prev = go->transform().position();
        int still = 0;
        for (int i = 0; i < 1500 && still < 30; ++i) {
            e.frame(kDt);
            vec3 p = go->transform().position();
            widest = std::max(widest, std::abs(p.x));
            // The wall spans x from -6 to 6 at z = 0. A change of the sign of z between two frames
            // is therefore fine at x = 6.4, where the agent passes the end, but at x = 2 it means
            // the agent went through.
            if ((prev.z < 0) != (p.z < 0) && std::abs(p.x) < 6) crossedThroughWall = true;
            prev = p;
            still = glm::length(a->velocity()) < 1e-3f ? still + 1 : 0;
        }
        vec3 end = go->transform().position();
        EXPECT_FALSE(crossedThroughWall);
        EXPECT_GT(widest, 6.0f) << "the path must round an end of the wall";
        float d = flatDistance(end, goal);
        EXPECT_LE(d, std::max(stop, NavMeshAgent::kArriveTolerance) + 0.1f);
        // For a stopping distance of 1.5 the agent must rest at least 1.2 m from the goal. For 0
        // the bound is -0.3, so this check bears only on the two larger distances.
        EXPECT_GE(d, stop - 0.3f) << "stopped well short of its stopping distance";
        // The level is baked but not added as colliders, so there is no physics ground here; the
        // tolerance is 0.06 m against 0.01 m in the strip tests, which do have colliders.
        EXPECT_NEAR(end.y, 0.0f, 0.06f) << "stands on the floor, not on the mesh above it";
        EXPECT_LT(glm::length(a->velocity()), 1e-3f);
        // The wall is behind the agent by now, so what is left of the path is one straight piece
        // that can be compared with the plain distance.
        EXPECT_NEAR(a->remainingDistance(), glm::distance(end, goal), 0.2f);
    }
}

// The 20 m floor with a strip `height` high across it, as colliders and as the baked mesh.
bool bakeFloorWithStrip(Engine& e, float height) {
    // The strip covers the full 20 m in x and z from -1 to 1, so an agent walking along z has to
    // step over it. Mesh and colliders come from the same boxes and so describe the same shape.
    Triangles level = navtest::floor20().box({-10, 0, -1}, {10, height, 1});
    navtest::addColliders(e, level);
    return e.system<NavMeshSystem>().bake(level.vertices, level.indices, {}).ok();
}

TEST(NavAgent, StandsOnThePhysicsGroundAcrossLowSteps) {
    // A strip across the floor, low enough to walk over: a curb the mesh rises over early,
    // and a mat thinner than a cell that the mesh does not see at all.
    for (float height : {0.25f, 0.05f}) {
        SCOPED_TRACE(testing::Message() << "step " << height << " m");
        Engine e;
        ASSERT_TRUE(bakeFloorWithStrip(e, height));
        GameObject* go = e.createObject("Agent");
        go->transform().setPosition({0, 0, -5});
        auto* a = go->addComponent<NavMeshAgent>();
        ASSERT_TRUE(a->setDestination({0, 0, 5}));
        int onStep = 0;
        for (int i = 0; i < 600; ++i) {
            e.frame(kDt);
            vec3 p = go->transform().position();
            // Just past an edge the height found before it may still be in use.
            if (std::abs(std::abs(p.z) - 1) < NavMeshAgent::kGroundReuseDistance + 0.1f) continue;
            bool over = std::abs(p.z) < 1;
            onStep += over;
            // The mesh may lie above the strip or miss it altogether, so a height within 0.01 m
            // has to come from the colliders.
            EXPECT_NEAR(p.y, over ? height : 0.0f, 0.01f) << "at z = " << p.z;
        }
        // Without this, an agent that never reached the strip would pass by reading floor height
        // in each frame.
        EXPECT_GT(onStep, 10);
        EXPECT_LT(flatDistance(go->transform().position(), {0, 0, 5}), 0.2f);
    }
}

TEST(NavAgent, ACornerCreepingOverLowStepsKeepsToThePhysicsGround) {
    // The destination creeps a centimetre a frame over the strip while a slow agent follows far
    // behind: the next corner is the destination, and its ground is probed again only once it has
    // crept a little way or the mesh under it rises or falls.
    for (float height : {0.25f, 0.05f}) {
        SCOPED_TRACE(testing::Message() << "step " << height << " m");
        Engine e;
        ASSERT_TRUE(bakeFloorWithStrip(e, height));
        GameObject* go = e.createObject("Agent");
        go->transform().setPosition({0, 0, -9});
        auto* a = go->addComponent<NavMeshAgent>();
        a->speed = 0.2f;
        int onStep = 0, checked = 0;
        for (int i = 0; i <= 700; ++i) {
            // The goal moves from z = -3.5 to 3.5: it meets the strip at i = 250 (z = -1) and
            // leaves it at i = 450 (z = 1). At 0.2 m/s the agent covers at most about 2.3 m in the
            // 701 frames, so from z = -9 it stays well behind.
            const vec3 goal{0, 0, -3.5f + 0.01f * float(i)};
            a->setDestination(goal);
            e.frame(kDt);
            const vec3 s = a->steeringTarget();
            if (flatDistance(s, goal) > 0.02f) continue;  // not heading straight at it yet
            if (std::abs(std::abs(s.z) - 1) < NavMeshAgent::kGroundReuseDistance + 0.1f) continue;
            const bool over = std::abs(s.z) < 1;
            onStep += over;
            ++checked;
            EXPECT_NEAR(s.y, over ? height : 0.0f, 0.01f) << "corner at z = " << s.z;
        }
        // Both counts guard against the two skips above throwing away nearly all frames: about 200
        // goals lie on the strip, and 701 frames are run.
        EXPECT_GT(onStep, 50);
        EXPECT_GT(checked, 400);
    }
}

TEST_F(NavAgentTest, SteersAtTheNextCornerWhileThePathBends) {
    bake(navtest::wallLevel());
    NavMeshAgent* a = agentAt({0, 0, -5});
    const vec3 goal{0, 0, 5};
    a->setDestination(goal);
    // Ten frames, a sixth of a second, get the agent under way while the first corner is still far
    // ahead.
    for (int i = 0; i < 10; ++i) engine.frame(kDt);
    ASSERT_TRUE(a->hasPath());
    vec3 steer = a->steeringTarget();
    EXPECT_GT(flatDistance(steer, goal), 3.0f);
    EXPECT_GT(std::abs(steer.x), 6.0f) << "the next corner lies at an end of the wall";
    EXPECT_LT(std::abs(steer.z), 1.5f);
    // From the start the straight line is 10 m, while a way past x = 6 takes at least 2 * sqrt(36
    // + 25), about 15.6 m, so the 1 m margin is easily met.
    EXPECT_GT(a->remainingDistance(), flatDistance(a->transform().position(), goal) + 1.0f)
        << "the way round is longer than the straight line";
    // Heading for the corner, it also faces where it goes.
    vec3 fwd = a->transform().forward();
    vec3 vel = normalizedOrZero(vec3(a->velocity().x, 0, a->velocity().z));
    // Only the sign counts, since the agent may still be turning: facing within 90 degrees of its
    // movement passes. A standing agent would give 0 and fail.
    EXPECT_GT(glm::dot(vec3(fwd.x, 0, fwd.z), vel), 0.0f);
}

TEST_F(NavAgentTest, CrossesAJumpLinkBetweenTwoPlatforms) {
    Triangles level = navtest::twoPlatforms();
    {
        NavMeshSystem& sys = nav;
        ASSERT_TRUE(sys.bake(level.vertices, level.indices, {}).ok());
        EXPECT_FALSE(sys.mesh()->pathLength({0, 0, -6}, {0, 0, 6}))
            << "without a link the platforms are apart";
    }
    JumpLink link;
    // The platforms end at z = -1 and 1 and the mesh stops an agent radius short of that, so the
    // link's ends are set 0.6 m in from the edges to find mesh near them.
    link.start = {0, 0, -1.6f};
    link.end = {0, 0, 1.6f};
    link.radius = 0.5f;
    // This second bake replaces the mesh without links in the same system. It has to come before
    // the agent sets its destination, as the far platform cannot be reached otherwise.
    bake(level, {link});
    ASSERT_EQ(nav.mesh()->jumpLinkCount(), 1);

    NavMeshAgent* a = agentAt({0, 0, -6});
    const vec3 goal{0, 0, 6};
    ASSERT_TRUE(a->setDestination(goal));
    int framesOnLink = 0;
    bool movedOnLink = false;
    bool steeredToFarEnd = false;
    for (int i = 0; i < 900; ++i) {
        engine.frame(kDt);
        // The crossing lasts only part of the run and its frames are not known beforehand, so what
        // is seen on the link is gathered over all of them.
        if (a->isOnOffMeshLink()) {
            ++framesOnLink;
            movedOnLink |= a->velocity().z > 0.5f;
            steeredToFarEnd |= a->steeringTarget().z > 1.0f;
        }
    }
    EXPECT_GT(framesOnLink, 0);
    EXPECT_TRUE(movedOnLink) << "velocity must not read zero while crossing";
    EXPECT_TRUE(steeredToFarEnd);
    EXPECT_FALSE(a->isOnOffMeshLink());
    EXPECT_LT(flatDistance(a->transform().position(), goal), 0.2f);
}

TEST_F(NavAgentTest, SwitchedOffItStandsStillAndLeavesTheMesh) {
    bake(navtest::floor20());
    NavMeshAgent* a = agentAt({-8, 0, 0});
    a->setDestination({8, 0, 0});
    for (int i = 0; i < 40; ++i) engine.frame(kDt);
    // Shows that the agent was really walking, so that the zero velocity further down comes from
    // switching it off.
    ASSERT_GT(glm::length(a->velocity()), 1.0f);

    a->setEnabled(false);
    // Read after the switch-off, and compared exactly: not even a small slide or a snap to the
    // ground is allowed in the following second.
    vec3 held = a->transform().position();
    for (int i = 0; i < 60; ++i) engine.frame(kDt);
    EXPECT_EQ(a->transform().position(), held);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->velocity(), vec3(0));
    EXPECT_EQ(nav.agentsOnMesh(), 0);

    // Back on, it joins where it stands and walks again once given a destination.
    a->setEnabled(true);
    // No frame has run since the agent was enabled, so enabling by itself must seat it.
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(a->setDestination({8, 0, 0}));
    runUntilSettled(*a);
    EXPECT_LT(flatDistance(a->transform().position(), {8, 0, 0}), 0.2f);
}

TEST_F(NavAgentTest, StoppedItBrakesToAHaltButKeepsItsPath) {
    bake(navtest::floor20());
    NavMeshAgent* a = agentAt({-8, 0, 0});
    a->setDestination({8, 0, 0});
    for (int i = 0; i < 40; ++i) engine.frame(kDt);
    a->isStopped = true;
    for (int i = 0; i < 60; ++i) engine.frame(kDt);
    vec3 held = a->transform().position();
    // The 60 frames before gave it a second to brake; only these 30 are measured.
    for (int i = 0; i < 30; ++i) engine.frame(kDt);
    EXPECT_LT(glm::distance(a->transform().position(), held), 1e-3f);
    EXPECT_TRUE(a->hasPath());
    a->isStopped = false;
    // No new setDestination call is made: clearing the flag must be enough to carry on along the
    // kept path.
    runUntilSettled(*a);
    EXPECT_LT(flatDistance(a->transform().position(), {8, 0, 0}), 0.2f);
}

TEST_F(NavAgentTest, FollowsAMovingDestinationWithoutStalling) {
    bake(navtest::floor20());
    NavMeshAgent* a = agentAt({-8, 0, -8});
    a->speed = 5;
    a->stoppingDistance = 2;
    // A target that creeps along every frame, as a chased player does.
    vec3 target{0, 1, 8};
    for (int i = 0; i < 300; ++i) {
        // The target moves about 5.3 cm a frame, or 3.2 m/s, slower than the agent's 5. The
        // destination thus changes in each of the 300 frames, and an agent that started over on
        // each change would fall behind.
        target.x = -8 + 16 * i / 300.0f;
        a->setDestination(target);
        engine.frame(kDt);
    }
    runUntilSettled(*a);
    float d = flatDistance(a->transform().position(), target);
    EXPECT_LE(d, 2.1f);
    EXPECT_GE(d, 1.7f);
}

TEST_F(NavAgentTest, WithoutAMeshAgentsStayPutAndSayNotOnAMesh) {
    NavMeshAgent* a = agentAt({1, 0, 1});
    // The call reports failure yet the destination is stored: after the bake below the agent walks
    // to it without a second call.
    EXPECT_FALSE(a->setDestination({5, 0, 5}));
    for (int i = 0; i < 30; ++i) engine.frame(kDt);
    EXPECT_EQ(a->transform().position(), vec3(1, 0, 1));
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());

    // A later bake seats it and the kept destination is walked to.
    bake(navtest::floor20());
    EXPECT_TRUE(a->isOnNavMesh());
    runUntilSettled(*a);
    EXPECT_LT(flatDistance(a->transform().position(), {5, 0, 5}), 0.2f);
}

TEST_F(NavAgentTest, AgentsBeyondTheCrowdsFirstCapacityAllJoinAndKeepTheirTargets) {
    bake(Triangles{}.box({-20, -0.5f, -20}, {20, 0, 20}));
    NavMeshAgent* first = agentAt({10, 0, 10});
    first->setDestination({15, 0, -15});
    // A packed square of agents in the other corner; its last row faces open floor.
    std::vector<NavMeshAgent*> all{first};
    // Rows of 17 at 1.05 m spacing: i = 18 stands at (-17.95, -17.95) and i = 299 at (-8.5,
    // -1.15). Counting starts at 1 because the first agent is already in the list.
    for (int i = 1; i < 300; ++i) all.push_back(agentAt({-19 + (i % 17) * 1.05f, 0, -19 + (i / 17) * 1.05f}));
    EXPECT_EQ(nav.agentsOnMesh(), 300);
    // Its destination was set before the other 299 joined, so the path must have outlived their
    // joining.
    EXPECT_TRUE(first->hasPath());
    NavMeshAgent* last = all.back();
    last->setDestination({-10, 0, 15});
    for (int i = 0; i < 30; ++i) engine.frame(kDt);
    EXPECT_GT(glm::length(first->velocity()), 2.0f) << "the first agent lost its target when the crowd grew";
    EXPECT_GT(glm::length(last->velocity()), 0.5f);
}

TEST_F(NavAgentTest, WarpPlacesTheAgentAndDropsItsPath) {
    bake(navtest::floor20());
    NavMeshAgent* a = agentAt({0, 0, 0});
    a->setDestination({8, 0, 8});
    engine.frame(kDt);
    EXPECT_TRUE(a->warp({-7, 0, 3}));
    EXPECT_FALSE(a->hasPath());
    // Had the old destination been kept, half a second of walking towards (8, 0, 8) would take it
    // further than 5 cm from the warp point.
    for (int i = 0; i < 30; ++i) engine.frame(kDt);
    EXPECT_LT(flatDistance(a->transform().position(), {-7, 0, 3}), 0.05f);
    EXPECT_FALSE(a->warp({50, 0, 50})) << "far off the mesh";
    EXPECT_FALSE(a->isOnNavMesh());

    // Switched off, a warp moves the object but does not put it back in the crowd.
    a->setEnabled(false);
    // False here means only that the agent is not on the mesh; the object has moved all the same,
    // as the position check below shows.
    EXPECT_FALSE(a->warp({2, 0, 2}));
    EXPECT_EQ(nav.agentsOnMesh(), 0);
    for (int i = 0; i < 5; ++i) engine.frame(kDt);
    EXPECT_EQ(a->transform().position(), vec3(2, 0, 2));
    a->setEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
}

}  // namespace
