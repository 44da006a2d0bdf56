/*
 * Checks hinge and character joints by building small rigs, stepping the world and measuring
 * angles and anchor gaps from the transforms. Helpers create a body and attach a joint to it,
 * either to another body or, with a null one, to the world. Many tests run a table of cases side
 * by side in one world, spaced along x so that they do not meet. The angle tests record extremes
 * after each step, so a passing overshoot counts as well as the final pose. Others cover destroyed
 * and switched bodies, hierarchies, odd settings and loading from scene data.
 */
#include <functional>

#include "physics/PhysicsFixture.h"
#include "platform/data/DataError.h"
#include "platform/data/DataLibrary.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"

namespace tbtest {

namespace {

// Turn of `now` relative to `start` about the world axis `a` (unit), degrees: the twist part
// of the swing-twist decomposition.
float turnAbout(quat start, quat now, vec3 a) {
    // The turn from start to now in world space, which is why the axis has to be a world axis too.
    // Callers that pass quat(1, 0, 0, 0) mean the identity, since glm takes w first.
    quat d = now * glm::inverse(start);
    // A quaternion and its negative are the same rotation. Choosing the one with w >= 0 keeps the
    // result within -180 to 180 degrees, so a small backward turn reads as -10 and not as 350.
    if (d.w < 0) d = -d;
    // For 45 degrees about the axis the dot product is sin(22.5) = 0.383 and w is 0.924, and twice
    // their arc tangent gives 45 again. Any turn about other axes drops out of the dot product.
    return glm::degrees(2 * std::atan2(glm::dot(vec3(d.x, d.y, d.z), a), d.w));
}

// Angle between where a local direction pointed at the start and where it points now, degrees.
float swingOf(quat start, quat now, vec3 local) {
    float c = glm::dot(glm::normalize(start * local), glm::normalize(now * local));
    // Rounding can push the cosine just past 1, where acos would return NaN. A pure turn about the
    // local direction itself reads as 0, so twist has to be measured with turnAbout().
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

}  // namespace

class PhysicsJoint : public PhysicsFixture {
  protected:
    // A 1 m bar along x with its body origin at the middle.
    Rigidbody* bar(const char* name, vec3 pos) {
        GameObject* go = object(name, pos);
        go->addComponent<BoxCollider>()->size = {1, 0.1f, 0.1f};
        return go->addComponent<Rigidbody>();
    }
    Rigidbody* kinematicBlock(const char* name, vec3 pos, float size) {
        Rigidbody* rb = box(name, pos, vec3(size))->gameObject().addComponent<Rigidbody>();
        // Kinematic, so neither gravity nor the pull of a joint moves the block, and it can serve
        // as a fixed support.
        rb->isKinematic = true;
        return rb;
    }
    template <class J>
    J* joint(Rigidbody* body, Rigidbody* connected, vec3 anchor, vec3 axis) {
        // The settings are written after the component is added, so a caller must finish setting
        // up the joint before its next step(). A null connected body attaches the joint to the
        // world, and anchor and axis are in the local space of the body.
        J* j = body->gameObject().addComponent<J>();
        j->connectedBody = connected;
        j->anchor = anchor;
        j->axis = axis;
        return j;
    }
    // World distance between the joint's anchor on its body and the point of `other` (its
    // local `otherPoint`) it was built on.
    static float gap(const Joint& j, const Rigidbody& other, vec3 otherPoint) {
        // Both points go through the current transforms, so the result is near 0 while the joint
        // holds and grows as soon as the two bodies drift apart.
        return glm::length(j.transform().transformPoint(j.anchor) -
                           other.transform().transformPoint(otherPoint));
    }
};

TEST_F(PhysicsJoint, HingeStaysWithinItsLimitsUnderGravityAndTorque) {
    // A bar hinged to the world at its left end; gravity turns it about -z (positive angle).
    // Bullet acts on a limit once it is passed, so a bar swinging into one overshoots by up to one
    // step's travel: about 5 degrees at the 4.6 rad/s this bar reaches 45 degrees with.
    struct Case {
        const char* name;
        bool useLimits;
        float min, max;
        float torqueZ;       // newton metres each step, about world z
        float lo, hi;        // the angle stays within, degrees
        float endLo, endHi;  // where it ends, degrees
        float reaches;       // the largest angle is at least this, degrees
    };
    // Stands for no bound: a check against it passes for every angle that can be measured.
    const float any = 1e9f;
    const Case cases[] = {
        {"GravityAgainstMax", true, 0, 45, 0, -1, 50.5f, 44, 46, 44},
        {"TorqueAgainstMin", true, 0, 45, 20, -1.5f, 1, -1, 1, -any},
        {"StartOutsideTheRange", true, -30, -10, 0, -31, 1, -11, -9, -any},
        {"NoLimits", false, 0, 45, 0, -any, any, -any, any, 80},
    };
    // With the axis along -z, gravity turns the bar towards positive angles and a torque about +z
    // turns it towards negative ones. That is how the second case reaches the lower limit.
    const vec3 axis{0, 0, -1};
    std::vector<Rigidbody*> bars;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Rigidbody* b = bar(cases[i].name, {float(i) * 5, 5, 0});
        auto* h = joint<HingeJoint>(b, nullptr, {-0.5f, 0, 0}, axis);
        // The case without limits still sets 0 to 45, and must swing past 80 to show that the flag
        // alone decides.
        h->useLimits = cases[i].useLimits;
        h->min = cases[i].min;
        h->max = cases[i].max;
        bars.push_back(b);
    }
    std::vector<float> lo(bars.size(), 1e9f), hi(bars.size(), -1e9f);
    for (int t = 0; t < 150; ++t) {
        // The torque is added anew before every step, as it acts for one step only.
        for (size_t i = 0; i < bars.size(); ++i)
            if (cases[i].torqueZ != 0) bars[i]->addTorque({0, 0, cases[i].torqueZ});
        step();
        for (size_t i = 0; i < bars.size(); ++i) {
            // The bars are created unrotated, so the identity is their starting pose. In the case
            // that starts outside its range the angle begins at 0 and the limit has to turn the
            // bar to -10.
            float a = turnAbout(quat(1, 0, 0, 0), bars[i]->transform().rotation(), axis);
            lo[i] = std::min(lo[i], a);
            hi[i] = std::max(hi[i], a);
        }
    }
    for (size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Case& c = cases[i];
        EXPECT_GE(lo[i], c.lo);
        EXPECT_LE(hi[i], c.hi);
        EXPECT_GE(hi[i], c.reaches);
        float end = turnAbout(quat(1, 0, 0, 0), bars[i]->transform().rotation(), axis);
        EXPECT_GE(end, c.endLo);
        EXPECT_LE(end, c.endHi);
        // The hinge end stays where it was: the world point (-0.5, 5, 0) of each bar.
        vec3 pivot = bars[i]->transform().transformPoint({-0.5f, 0, 0});
        // The hinge must hold its point as well as its angle; 2 cm is the slack allowed to the
        // solver.
        expectNear(pivot, {float(i) * 5 - 0.5f, 5, 0}, 0.02f);
    }
}

TEST_F(PhysicsJoint, CharacterJointKeepsTheLimbWithinItsSwingAndTwistLimits) {
    // A 1 m limb along x, fixed at its left end to the world; gravity swings it down about -z.
    struct Case {
        const char* name;
        vec3 swingAxis;
        float swing1, swing2, twist;
        vec3 torque;  // world, newton metres each step
        bool measureTwist;
        float limit;  // degrees the measured angle may not pass
    };
    const Case cases[] = {
        {"GravityAlongSwing1", {0, 0, 1}, 20, 60, 10, vec3(0), false, 20},
        {"GravityAlongSwing2", {0, 1, 0}, 60, 20, 10, vec3(0), false, 20},
        {"TorqueAboutTheTwistAxis", {0, 1, 0}, 30, 30, 15, {0.02f, 0, 0}, true, 15},
    };
    std::vector<Rigidbody*> limbs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        GameObject* go = object(c.name, {float(i) * 5, 5, 0});
        auto* cap = go->addComponent<CapsuleCollider>();
        // Lays the capsule along its local x, which puts its left end at the anchor (-0.5, 0, 0).
        cap->direction = 0;
        cap->radius = 0.1f;
        cap->height = 1;
        auto* rb = go->addComponent<Rigidbody>();
        // In the twist case gravity would add a swing, so the torque about x is the only load.
        rb->useGravity = !c.measureTwist;
        auto* j = joint<CharacterJoint>(rb, nullptr, {-0.5f, 0, 0}, {1, 0, 0});
        j->swingAxis = c.swingAxis;
        j->swing1Limit = c.swing1;
        j->swing2Limit = c.swing2;
        j->twistLimit = c.twist;
        limbs.push_back(rb);
    }
    std::vector<float> peak(limbs.size(), 0);
    for (int t = 0; t < 150; ++t) {
        for (size_t i = 0; i < limbs.size(); ++i)
            if (cases[i].torque != vec3(0)) limbs[i]->addTorque(cases[i].torque);
        step();
        for (size_t i = 0; i < limbs.size(); ++i) {
            quat r = limbs[i]->transform().rotation();
            // The twist is taken without its sign, since either direction counts against the
            // limit. The swing is the angle of the limb's own x axis, which twist does not change.
            float a = cases[i].measureTwist ? std::abs(turnAbout(quat(1, 0, 0, 0), r, {1, 0, 0}))
                                            : swingOf(quat(1, 0, 0, 0), r, {1, 0, 0});
            peak[i] = std::max(peak[i], a);
        }
    }
    for (size_t i = 0; i < limbs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The peak has to fall in a narrow band, 17 to 22 degrees for a limit of 20. The upper
        // bound allows a small overshoot.
        EXPECT_LE(peak[i], cases[i].limit + 2);
        EXPECT_GE(peak[i], cases[i].limit - 3) << "it reached the limit, so the limit is what held it";
        expectNear(limbs[i]->transform().transformPoint({-0.5f, 0, 0}), {float(i) * 5 - 0.5f, 5, 0}, 0.02f);
    }
}

TEST_F(PhysicsJoint, ConnectedBodiesCollideWithEachOtherOnlyWhenAsked) {
    // A ball resting on a kinematic block, held to it by a locked hinge at the touching point.
    struct Case {
        const char* name;
        bool enableCollision;
        int touchingStepsBeforeJoint;  // the pair collides this long before the joint is added
        bool collideAfter;
    };
    const Case cases[] = {
        {"Disabled", false, 0, false},
        {"Enabled", true, 0, true},
        {"DisabledOnAPairAlreadyTouching", false, 5, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        float x = float(i) * 10;
        Rigidbody* block = kinematicBlock("Block", {x, 5, 0}, 1);
        Rigidbody* b = ball("Ball", {x, 6, 0});
        auto* log = b->gameObject().addComponent<NotificationLog>();
        // Zero for the first two cases, where the joint is there before the pair has ever been
        // stepped.
        step(c.touchingStepsBeforeJoint);
        if (c.touchingStepsBeforeJoint > 0) {
            ASSERT_EQ(log->contactEnter, 1);
        }
        // Taken after the first steps, so any settling of the ball during them is not counted as
        // movement caused by the joint.
        vec3 start = b->transform().position();
        auto* h = joint<HingeJoint>(b, block, {0, -0.5f, 0}, {0, 0, 1});
        h->useLimits = true;
        h->enableCollision = c.enableCollision;
        // The counters are cumulative, so only what is added from here on tells how the pair
        // behaves with the joint.
        int staysBefore = log->contactStay, entersBefore = log->contactEnter;
        step(10);
        if (c.collideAfter) {
            // Each step of a touching pair reports an enter or a stay; one of the ten may go
            // missing.
            EXPECT_GE(log->contactEnter + log->contactStay, entersBefore + staysBefore + 9);
        } else {
            EXPECT_EQ(log->contactEnter, entersBefore);
            EXPECT_EQ(log->contactStay, staysBefore);
            // A pair that was touching must be told that the contact ended when the joint switches
            // it off, exactly once. A pair that never touched gets no exit.
            EXPECT_EQ(log->contactExit, c.touchingStepsBeforeJoint > 0 ? 1 : 0);
        }
        expectNear(b->transform().position(), start, 0.01f);
    }
}

TEST_F(PhysicsJoint, NeverOutlivesEitherBodyAndComesBackWhenTheyDo) {
    // A limb hanging from a kinematic block by a cone-twist joint at its top end; after
    // 10 steps something happens to one end, then 50 more steps run.
    enum class Expect { Holds, Released, JointGone };
    struct Case {
        const char* name;
        std::function<void(Engine&, Rigidbody& parent, Rigidbody& child, CharacterJoint& j)> act;
        Expect expect;
    };
    const Case cases[] = {
        {"ParentObjectDestroyed",
         [](Engine& e, Rigidbody& p, Rigidbody&, CharacterJoint&) { e.destroy(&p.gameObject()); },
         Expect::Released},
        {"ParentBodyDestroyed", [](Engine& e, Rigidbody& p, Rigidbody&, CharacterJoint&) { e.destroy(&p); },
         Expect::Released},
        {"ParentBodyDisabled",
         [](Engine&, Rigidbody& p, Rigidbody&, CharacterJoint&) { p.setEnabled(false); }, Expect::Released},
        {"JointDestroyed", [](Engine& e, Rigidbody&, Rigidbody&, CharacterJoint& j) { e.destroy(&j); },
         Expect::Released},
        {"ChildBodyDestroyed", [](Engine& e, Rigidbody&, Rigidbody& c, CharacterJoint&) { e.destroy(&c); },
         Expect::JointGone},
        {"ChildObjectDestroyedImmediately",
         [](Engine& e, Rigidbody&, Rigidbody& c, CharacterJoint&) { e.destroyImmediate(&c.gameObject()); },
         Expect::JointGone},
        {"ParentDeactivatedForAStep",
         [](Engine& e, Rigidbody& p, Rigidbody&, CharacterJoint&) {
             p.gameObject().setActive(false);
             // Runs a frame while the parent is inactive, so the world sees it gone before it
             // comes back. The joint then has to connect again at the old points.
             e.frame(Time::fixedDeltaTime);
             p.gameObject().setActive(true);
         },
         Expect::Holds},
        {"ChildKinematicForAWhile",
         [](Engine& e, Rigidbody&, Rigidbody& c, CharacterJoint&) {
             c.isKinematic = true;
             for (int i = 0; i < 5; ++i) e.frame(Time::fixedDeltaTime);
             c.isKinematic = false;
         },
         Expect::Holds},
        {"ParentTurnsDynamic",
         [](Engine&, Rigidbody& p, Rigidbody&, CharacterJoint&) {
             // Without gravity of its own the parent is moved by the limb's pull alone, and the
             // gap is measured between the two moving bodies.
             p.useGravity = false;
             p.isKinematic = false;
         },
         Expect::Holds},
        {"ConnectedToTheWorldInstead",
         [](Engine&, Rigidbody&, Rigidbody&, CharacterJoint& j) { j.connectedBody = nullptr; },
         Expect::Holds},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        float x = float(i) * 5;
        Rigidbody* parent = kinematicBlock("Parent", {x, 5, 0}, 0.4f);
        GameObject* limb = object("Limb", {x, 4.27f, 0});
        auto* cap = limb->addComponent<CapsuleCollider>();
        cap->radius = 0.1f;
        cap->height = 1;
        Rigidbody* child = limb->addComponent<Rigidbody>();
        auto* j = joint<CharacterJoint>(child, parent, {0, 0.5f, 0}, {0, -1, 0});
        // The action may destroy any of the three objects, so the code below asks these references
        // before it touches the raw pointers.
        Ref<Rigidbody> parentRef(parent), childRef(child);
        Ref<CharacterJoint> jointRef(j);
        step(10);
        ASSERT_TRUE(j->isConnected());
        // The limb's top is at 4.27 + 0.5 = 4.77 and so is this point, at 5 - 0.23.
        const vec3 onParent{0, -0.23f, 0};  // 3 cm below the block: the pair never touches
        ASSERT_LT(gap(*j, *parent, onParent), 0.01f);
        c.act(engine, *parent, *child, *j);
        step(50);
        switch (c.expect) {
            case Expect::Holds:
                ASSERT_TRUE(jointRef && parentRef && childRef);
                EXPECT_TRUE(j->isConnected());
                EXPECT_LT(gap(*j, *parent, onParent), 0.02f);
                break;
            case Expect::Released:
                ASSERT_TRUE(childRef);
                // The joint component can outlive the body it was connected to; then it must say
                // that it is not connected.
                if (jointRef) {
                    EXPECT_FALSE(j->isConnected());
                }
                // 50 steps of 0.02 s are one second, in which a free body falls about 5 m, so 2 m
                // is a cautious bound.
                EXPECT_LT(child->transform().position().y, 4.27f - 2) << "fell free";
                break;
            case Expect::JointGone:
                if (jointRef) {
                    EXPECT_FALSE(j->isConnected());
                }
                ASSERT_TRUE(parentRef);
                // The tight tolerance shows that losing the limb gave the block no push at all.
                expectNear(parent->transform().position(), {x, 5, 0}, 1e-5f);
                break;
        }
    }
}

TEST_F(PhysicsJoint, KinematicRagdollTurnedDynamicKeepsItsJointsAndBindPoseLimits) {
    // Pelvis > thigh > shin in a hierarchy, animated kinematically, then let go onto the ground.
    ground();
    GameObject* pelvis = object("Pelvis", {0, 2, 0});
    pelvis->addComponent<BoxCollider>()->size = {0.3f, 0.2f, 0.2f};
    GameObject* thigh = object("Thigh", {0, 1.6f, 0});
    // Keeps the world position while re-parenting, so the thigh stays at y = 1.6 and its local
    // position becomes -0.4.
    thigh->transform().setParent(pelvis, true);
    GameObject* shin = object("Shin", {0, 1.1f, 0});
    shin->transform().setParent(thigh, true);
    for (GameObject* limb : {thigh, shin}) {
        auto* cap = limb->addComponent<CapsuleCollider>();
        cap->radius = 0.07f;
        cap->height = 0.5f;
    }
    std::vector<Rigidbody*> bodies;
    for (GameObject* go : {pelvis, thigh, shin}) {
        bodies.push_back(go->addComponent<Rigidbody>());
        // Set before the first step, so the rig never falls while its joints are being made.
        bodies.back()->isKinematic = true;
    }
    auto* hip = joint<CharacterJoint>(bodies[1], bodies[0], {0, 0.25f, 0}, {0, -1, 0});
    hip->swing1Limit = hip->swing2Limit = 30;
    hip->twistLimit = 5;
    auto* knee = joint<HingeJoint>(bodies[2], bodies[1], {0, 0.25f, 0}, {1, 0, 0});
    knee->useLimits = true;
    knee->min = 0;
    knee->max = 60;
    step(5);
    // The animation carries the rig 1 m sideways, turns the pelvis and lifts the thigh 45
    // degrees: past the hip's 30 degree cone around the pose the joint was built in.
    const quat bind = glm::inverse(pelvis->transform().rotation()) * thigh->transform().rotation();
    for (int i = 1; i <= 25; ++i) {
        pelvis->transform().setPosition({0.04f * float(i), 2, 0});
        pelvis->transform().setRotation(glm::angleAxis(glm::radians(float(i)), vec3(0, 1, 0)));
        quat lift = glm::angleAxis(glm::radians(1.8f * float(i)), vec3(1, 0, 0));
        thigh->transform().setLocalRotation(lift);
        // The hip is 0.15 m below the pelvis and the thigh's centre 0.25 m below the hip. Turning
        // only the second offset moves the thigh about the hip: without lift the sum is -0.4, and
        // at 45 degrees the hip point is still in place.
        thigh->transform().setLocalPosition(vec3(0, -0.15f, 0) + lift * vec3(0, -0.25f, 0));  // about the hip
        step();
    }
    ASSERT_TRUE(hip->isConnected() && knee->isConnected());
    auto hipSwing = [&] {
        // Relative to the pelvis, so the pelvis turning by 25 degrees does not count as swing. The
        // last lift is 1.8 * 25 = 45 degrees.
        quat rel = glm::inverse(pelvis->transform().rotation()) * thigh->transform().rotation();
        return swingOf(bind, rel, {0, -1, 0});
    };
    ASSERT_NEAR(hipSwing(), 45, 0.1f);
    for (Rigidbody* rb : bodies) rb->isKinematic = false;
    float worstGap = 0, worstKneeGap = 0, worstLateSwing = 0;
    for (int t = 0; t < 150; ++t) {
        step();
        worstGap = std::max(worstGap, gap(*hip, *bodies[0], {0, -0.15f, 0}));
        worstKneeGap = std::max(worstKneeGap, gap(*knee, *bodies[1], {0, -0.25f, 0}));
        // The limb starts 15 degrees outside the cone, so the first 25 steps, half a second, are
        // left for the limit to bring it back.
        if (t >= 25) worstLateSwing = std::max(worstLateSwing, hipSwing());
    }
    EXPECT_LT(worstGap, 0.03f);
    EXPECT_LT(worstKneeGap, 0.03f);
    // A cone rebuilt around the pose at release would let the thigh swing as far as 45 + 30 = 75
    // degrees from the bind pose.
    EXPECT_LT(worstLateSwing, 30 + 3.0f) << "the cone is centred on the pose the joint was built in";
    EXPECT_LT(pelvis->transform().position().y, 0.5f) << "the rig fell to the ground";
    EXPECT_GT(pelvis->transform().position().y, 0.0f);
}

TEST_F(PhysicsJoint, NestedBodiesFallTogetherWhicheverJoinedTheWorldFirst) {
    // A thigh under its pelvis in the hierarchy; the pelvis body re-joins the world after the
    // thigh's, as when it is switched off and on, so the pelvis is written back last.
    GameObject* pelvis = object("Pelvis", {0, 10, 0});
    pelvis->addComponent<BoxCollider>()->size = {0.3f, 0.2f, 0.2f};
    GameObject* thigh = object("Thigh", {0, 9.6f, 0});
    thigh->transform().setParent(pelvis, true);
    thigh->addComponent<CapsuleCollider>()->height = 0.5f;
    Rigidbody* p = pelvis->addComponent<Rigidbody>();
    Rigidbody* t = thigh->addComponent<Rigidbody>();
    auto* hip = joint<CharacterJoint>(t, p, {0, 0.25f, 0}, {0, -1, 0});
    step();
    // No step runs between the two calls; with the first step above and the 49 below both bodies
    // fall for 50 steps.
    p->setEnabled(false);
    p->setEnabled(true);
    step(49);
    // Step n moves a body by n * g * dt * dt, and the numbers 1 to 50 add up to 1275, which gives
    // about 5.0 m. If writing back the pelvis also carried its child along, the thigh would end up
    // lower than this.
    float fallen = 9.81f * 0.02f * 0.02f * (50 * 51 / 2);  // 50 steps of semi-implicit Euler
    EXPECT_NEAR(p->transform().position().y, 10 - fallen, 0.01f);
    EXPECT_NEAR(t->transform().position().y, 9.6f - fallen, 0.01f);
    EXPECT_LT(gap(*hip, *p, {0, -0.15f, 0}), 0.01f);
}

TEST_F(PhysicsJoint, LimitsChangedAtRunTimeMoveABodyResting) {
    Rigidbody* b = bar("Bar", {0, 5, 0});
    auto* h = joint<HingeJoint>(b, nullptr, {-0.5f, 0, 0}, {0, 0, -1});
    h->useLimits = true;
    h->max = 45;
    auto angle = [&] { return turnAbout(quat(1, 0, 0, 0), b->transform().rotation(), {0, 0, -1}); };
    step(150);  // resting on its upper limit
    ASSERT_NEAR(angle(), 45, 1.5f);
    // Nothing but the setting changes here, and the bar has to be lifted by 25 degrees against
    // gravity, so the change must reach a body that has come to rest.
    h->max = 20;
    step(50);
    EXPECT_NEAR(angle(), 20, 1.5f);
    h->useLimits = false;
    float peak = 0;
    for (int i = 0; i < 50; ++i) {
        step();
        // Uses the peak because a free bar swings on through the bottom and back, so its angle at
        // the last step says little.
        peak = std::max(peak, angle());
    }
    EXPECT_GT(peak, 80) << "swings free once the limits are off";
}

TEST_F(PhysicsJoint, DegenerateAxesAndLimitsOutOfRangeStillHold) {
    struct Case {
        const char* name;
        bool hinge;
        vec3 axis, swingAxis;
        // For a hinge a and b are min and max and c is not used.
        float a, b, c;  // swing1, swing2, twist or min, max
    };
    const Case cases[] = {
        {"ZeroAxis", false, vec3(0), {0, 1, 0}, 40, 40, 20},
        {"SwingAlongTheAxis", false, {1, 0, 0}, {2, 0, 0}, 40, 40, 20},
        {"LimitsOutOfRange", false, {1, 0, 0}, {0, 1, 0}, -30, 500, -5},
        {"ZeroHingeAxis", true, vec3(0), vec3(0), -10, 10, 0},
        {"HingeRangeReversedAndTooWide", true, {0, 0, 1}, vec3(0), 400, -400, 0},
        {"NotANumber", false, {NAN, 0, 0}, {0, NAN, 0}, NAN, NAN, NAN},
        {"HingeNotANumber", true, {0, 0, NAN}, vec3(0), NAN, NAN, 0},
    };
    std::vector<Joint*> joints;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Rigidbody* b = bar(c.name, {float(i) * 5, 5, 0});
        // A kick about all three axes makes each bar work against its joint, so a badly built
        // frame or range would show as a drifting pivot.
        b->addTorque({1, 2, 3}, ForceMode::Impulse);
        if (c.hinge) {
            auto* h = joint<HingeJoint>(b, nullptr, {-0.5f, 0, 0}, c.axis);
            h->useLimits = true;
            h->min = c.a;
            h->max = c.b;
            joints.push_back(h);
        } else {
            auto* j = joint<CharacterJoint>(b, nullptr, {-0.5f, 0, 0}, c.axis);
            j->swingAxis = c.swingAxis;
            j->swing1Limit = c.a;
            j->swing2Limit = c.b;
            j->twistLimit = c.c;
            joints.push_back(j);
        }
    }
    step(100);
    for (size_t i = 0; i < joints.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(joints[i]->isConnected());
        vec3 p = joints[i]->transform().position();
        // Checked on its own because one NaN in the solver would spread through the pose of the
        // body.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        expectNear(joints[i]->transform().transformPoint({-0.5f, 0, 0}), {float(i) * 5 - 0.5f, 5, 0}, 0.02f);
    }
}

// A value that is not a number counts as its neutral one once, not as a change every step:
// the joint is built once and its bodies come to rest and sleep.
TEST_F(PhysicsJoint, ANotANumberSettingLetsTheJointRestAndSleep) {
    Rigidbody* b = bar("Bar", {0, 5, 0});
    auto* h = joint<HingeJoint>(b, nullptr, {-0.5f, 0, 0}, {0, 0, -1});
    h->useLimits = true;
    // NaN is unequal even to itself, so comparing the raw setting with the one last applied would
    // report a change at every step and keep the bar awake.
    h->min = h->max = NAN;  // a locked hinge, as 0..0
    step(250);
    EXPECT_TRUE(h->isConnected());
    // Gravity pulls on the bar the whole time, so an angle near 0 shows that the limits are in
    // force.
    EXPECT_NEAR(turnAbout(quat(1, 0, 0, 0), b->transform().rotation(), {0, 0, -1}), 0, 1.5f);
    EXPECT_TRUE(b->isSleeping());
}

TEST_F(PhysicsJoint, JointsLoadFromSceneDataWithTheirDesignerValues) {
    json scene = json::parse(R"({"name": "Ragdoll", "children": [
        {"name": "Pelvis", "position": [0, 3, 0], "components": [
            {"type": "BoxCollider", "size": [0.3, 0.2, 0.2]}, {"type": "Rigidbody", "isKinematic": true}]},
        {"name": "Thigh", "position": [0, 2.65, 0], "components": [
            {"type": "CapsuleCollider", "radius": 0.08, "height": 0.5}, {"type": "Rigidbody", "mass": 3},
            {"type": "CharacterJoint", "connectedBody": "Pelvis", "anchor": [0, 0.25, 0],
             "axis": [0, -1, 0], "swingAxis": [1, 0, 0], "swing1Limit": 25, "swing2Limit": 10,
             "twistLimit": 5, "enableCollision": true}]},
        {"name": "Shin", "position": [0, 2.15, 0], "components": [
            {"type": "CapsuleCollider", "radius": 0.07, "height": 0.5}, {"type": "Rigidbody"},
            {"type": "HingeJoint", "connectedBody": "Thigh", "anchor": [0, 0.25, 0],
             "axis": [1, 0, 0], "useLimits": true, "min": -90, "max": 5}]}]})");
    // The bodies are named by the connectedBody strings, which have to be resolved to components
    // of the loaded objects.
    instantiateJson(engine, scene, "ragdoll.json");
    auto* hip = engine.findByPath("Ragdoll/Thigh")->getComponent<CharacterJoint>();
    auto* knee = engine.findByPath("Ragdoll/Shin")->getComponent<HingeJoint>();
    Rigidbody* pelvis = engine.findByPath("Ragdoll/Pelvis")->getComponent<Rigidbody>();
    Rigidbody* thigh = engine.findByPath("Ragdoll/Thigh")->getComponent<Rigidbody>();
    ASSERT_TRUE(hip && knee);
    EXPECT_EQ(hip->connectedBody.get(), pelvis);
    EXPECT_EQ(hip->anchor, vec3(0, 0.25f, 0));
    EXPECT_EQ(hip->axis, vec3(0, -1, 0));
    EXPECT_EQ(hip->swingAxis, vec3(1, 0, 0));
    EXPECT_EQ(hip->swing1Limit, 25);
    EXPECT_EQ(hip->swing2Limit, 10);
    EXPECT_EQ(hip->twistLimit, 5);
    EXPECT_TRUE(hip->enableCollision);
    EXPECT_EQ(knee->connectedBody.get(), thigh);
    EXPECT_TRUE(knee->useLimits);
    EXPECT_EQ(knee->min, -90);
    EXPECT_EQ(knee->max, 5);
    // The data leaves this out for the knee, so it shows the default.
    EXPECT_FALSE(knee->enableCollision);
    const FieldDesc* f = Registry::get().find("HingeJoint")->field("connectedBody");
    ASSERT_TRUE(f);
    // The data said just Thigh, but the field is written out as the full path from the root.
    EXPECT_EQ(f->write(static_cast<EngineObject*>(knee)), "Ragdoll/Thigh");

    step(100);
    // The thigh's top is at 2.65 + 0.25 = 2.9, which is 0.1 below the pelvis at 3; the knee point
    // is 0.25 below the thigh's centre.
    EXPECT_LT(gap(*hip, *pelvis, {0, -0.1f, 0}), 0.02f);
    EXPECT_LT(gap(*knee, *thigh, {0, -0.25f, 0}), 0.02f);

    struct Bad {
        const char* field;
        json value;
        const char* path;
    };
    const Bad bad[] = {
        {"connectedBody", "Nowhere", "/children/2/components/2/connectedBody"},
        {"connectedBody", 3, "/children/2/components/2/connectedBody"},
        {"min", "low", "/children/2/components/2/min"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.path);
        // Each case spoils a fresh copy in one field of the shin's hinge, the third component of
        // the third child, which is what the expected paths spell out.
        json broken = scene;
        broken["children"][2]["components"][2][c.field] = c.value;
        try {
            instantiateJson(engine, broken, "ragdoll.json");
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, "ragdoll.json");
            EXPECT_EQ(e.jsonPath, c.path);
        }
    }
    // A reference to an object without a rigid body names the field too.
    json noBody = scene;
    // Removes the pelvis's Rigidbody, so the error moves to the thigh's joint, the one that refers
    // to it. The rig loaded first is still in the engine with a complete pelvis, and the lookup
    // must not settle for that one.
    noBody["children"][0]["components"].erase(1);
    try {
        instantiateJson(engine, noBody, "ragdoll.json");
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.jsonPath, "/children/1/components/2/connectedBody");
    }
}

}  // namespace tbtest
