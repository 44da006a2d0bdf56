/*
 * Follows the grapple from the click on its button to the fading of the pull's leftover velocity,
 * on the real player template. A click with a full bar and a target in the sweep plays the hook's
 * throw clip, and an event in that clip starts the pull. The pull steers the player at the target,
 * drains the bar and draws the rope until arrival, a landing, a lost target or ReleaseGrapple ends
 * it. Tests that need a pull without the throw set grappleCollider and isGrappling directly
 * through pullTowards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "input/AllocationCounter.h"
#include "input/UIButton.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "player/PlayerFixture.h"

namespace tbtest {
namespace {

using tb::vec3;

// With control points 0, 0, 1, 1 on x the cubic reduces to 3t² - 2t³, so t = 0.5 must give 0.5.
// Ten samples cover t = 0 to 0.9, and the last control point is added as the eleventh, which makes
// the curve end there exactly.
TEST(PlayerRope, TheCurveSamplesTenStepsOfTheParameterThenEndsOnItsLastControlPoint) {
    tb::PlayerController p;
    std::vector<vec3> points{vec3(9)};  // emptied first
    p.GetBezierCurve(vec3(0), vec3(0), vec3(1, 0, 0), vec3(1, 0, 0), points);
    ASSERT_EQ(points.size(), 11u);
    for (int i = 0; i < 10; ++i) {
        float t = 0.1f * float(i);
        EXPECT_NEAR(points[i].x, 3 * t * t - 2 * t * t * t, 1e-5f) << "t = " << t;
        EXPECT_EQ(points[i].y, 0);
    }
    EXPECT_EQ(points[10], vec3(1, 0, 0));
}

// The real player on a floor, facing +z, with a hook target straight ahead at eye height.
class PlayerGrapple : public PlayerFixture {
  protected:
    static constexpr float kTargetZ = 30;
    void SetUp() override {
        PlayerFixture::SetUp();
        // Layer 10 is the fixture's kGrappleLayer. The floor ends at z = 20, so this target hangs
        // beyond its edge.
        load(std::string("[") + kFloor + R"(, {"name": "Target", "layer": 10, "position": [0, 1.75, 30],
                 "components": [{"type": "BoxCollider"}]}])",
             {0, 1.05f, 0});
        frames(60);  // landed, the bar is full and the crosshair is on the target
    }
    float charge() const { return player->grapplebar->fillAmount(); }
    bool interactable() const { return player->grapplebutton->Interactable(); }
    tb::Animator& hook() { return *player->grappleHookani.get(); }
    // The hook animator's flag: a throw clears it, and each way a pull ends in these tests sets it
    // again.
    bool stopGrapple() { return hook().getBool(tb::Animator::stringToHash("StopGrapple")); }
    float fov() { return player->MainCamera->fieldOfView; }
    tb::GameObject& target() { return *engine.findByPath("Target"); }
    // A pull going up and away, off the floor, twenty frames in.
    void pullUpAndAway() {
        // With the scene's own target active, the search could replace the collider that
        // pullTowards sets.
        target().setActive(false);
        pullTowards({0, 20, 10});
        // No throw clip runs here, so the call its event would make is made by hand.
        player->Grapple();
        frames(20);
        ASSERT_TRUE(player->isGrappling);
        ASSERT_FALSE(player->isGrounded);
    }
    // Clicks the hook button and runs frames until the hook animation starts the pull.
    int fireAndWaitForThePull() {
        tap("GrappleButton");
        for (int n = 1; n <= 60; ++n) {
            frames(1);
            // The count starts at 1, so callers can tell any real start from the -1 of a hook that
            // never fired.
            if (player->isGrappling) return n;
        }
        return -1;
    }
};

TEST_F(PlayerGrapple, AClickOnATargetFiresTheHookWhoseAnimationStartsThePull) {
    EXPECT_EQ(player->grappleCollider->gameObject().name, "Target");
    EXPECT_TRUE(player->grappleCrossHair->getBool(player->isgrappleid));
    // The crosshair sits on the target's screen point.
    tb::vec2 onScreen = tb::vec2(player->MainCamera->worldToScreenPoint(target().transform().position()));
    tb::vec2 mark = player->grappleCrossHair->gameObject().getComponent<tb::RectTransform>()->centre();
    EXPECT_NEAR(mark.x, onScreen.x, 0.01f);
    EXPECT_NEAR(mark.y, onScreen.y, 0.01f);

    tap("GrappleButton");
    frames(1);
    EXPECT_FALSE(stopGrapple());
    EXPECT_EQ(hook().currentStateName(), "Throw");
    EXPECT_FALSE(player->isGrappling);  // firing: the pull waits for the animation
    // Throwing costs no charge; the bar drains only once the pull runs.
    EXPECT_EQ(charge(), 1);
    // One frame has already run since the click, so it counts towards the clip's delay.
    int waited = 1;
    while (!player->isGrappling && waited < 30) {
        frames(1);
        ++waited;
    }
    ASSERT_TRUE(player->isGrappling);
    // 0.1 s is six frames, so with two frames of slack a start on frames 4 to 8 passes.
    EXPECT_NEAR(waited * kDt, 0.1f, 2 * kDt);  // the throw clip's event at 0.1 s
    EXPECT_TRUE(player->onairad->isPlaying());
    EXPECT_TRUE(player->grapplead->isPlaying());

    frames(10);
    vec3 aim = target().transform().position();
    // grappleDir is a velocity, not a unit vector: it points at the target and its length is
    // grappleSpeed.
    EXPECT_LT(glm::distance(glm::normalize(player->grappleDir), glm::normalize(aim - position())), 0.01f);
    EXPECT_NEAR(glm::length(player->grappleDir), player->grappleSpeed, 1e-3f);
    EXPECT_GT(fov(), cameraController().normalFov + 5);  // the grappling field of view is under way
    tb::LineRenderer& rope = *player->grappleLine.get();
    ASSERT_TRUE(rope.isActiveAndEnabled());
    ASSERT_EQ(rope.positionCount(), 2);
    EXPECT_EQ(rope.getPosition(1), aim);
    EXPECT_LT(glm::distance(rope.getPosition(0), player->GrappleFirePoint->transform().position()), 0.3f);

    // Pulled in until within 2 units of the target's position, then released.
    for (int i = 0; i < 300 && player->isGrappling; ++i) frames(1);
    ASSERT_FALSE(player->isGrappling);
    // The release comes in a frame step, so the player's resting place is allowed one frame of
    // travel beyond the 2 units.
    EXPECT_LT(glm::distance(position(), aim), 2 + player->grappleSpeed * kDt);
    EXPECT_TRUE(stopGrapple());
    EXPECT_FALSE(player->grappleCollider);
    EXPECT_FALSE(rope.isActiveAndEnabled());
    EXPECT_FALSE(player->onairad->isPlaying());
    EXPECT_FALSE(player->grapplead->isPlaying());
    EXPECT_TRUE(player->ad->isPlaying());  // the end sound
    // 80 frames, about 1.3 s, leave time for the field of view to return and the hook's clip to
    // play out.
    frames(80);
    EXPECT_EQ(fov(), cameraController().normalFov);
    EXPECT_EQ(hook().currentStateName(), "Idle");
}

TEST_F(PlayerGrapple, TheCrosshairShowsOnlyWhileItsTargetIsInView) {
    tb::GameObject& mark = player->grappleCrossHair->gameObject();
    // Hiding is judged by alpha, since the crosshair's object may stay active while it is
    // invisible.
    auto shown = [&] { return tb::CanvasGroup::effectiveAlpha(mark) > 0; };
    auto markAt = [&] { return mark.getComponent<tb::RectTransform>()->centre(); };
    // Turned by yaw degrees from the target straight ahead; the target stays the last one found.
    struct Case {
        float yaw;
        bool shown;
    };
    // At 180 degrees the target is behind the camera, where a projected point can still land
    // within the screen's bounds, so the projection alone cannot decide visibility.
    for (Case c : {Case{0, true}, Case{70, false}, Case{180, false}, Case{-110, false}, Case{12, true}}) {
        SCOPED_TRACE(c.yaw);
        player->XaxisClamp = c.yaw;
        frames(60);
        // The last target found stays set even when the player looks away, so a set
        // grappleCollider does not mean that the target is in view.
        ASSERT_EQ(player->grappleCollider->gameObject().name, "Target");
        const vec3 onScreen = player->MainCamera->worldToScreenPoint(target().transform().position());
        EXPECT_EQ(shown(), c.shown);
        if (c.shown) {
            EXPECT_LT(glm::distance(markAt(), tb::vec2(onScreen)), 0.01f);
        }
    }
}

TEST_F(PlayerGrapple, AFixedAimDotMarksTheScreenCentreWhereverTheCrosshairGoes) {
    tb::GameObject* dot = engine.findByPath("Player/Canvas/Hud/AimDot");
    ASSERT_NE(dot, nullptr);
    const tb::vec2 centre(engine.screenWidth * 0.5f, engine.screenHeight * 0.5f);
    for (float yaw : {0.0f, 20.0f, 180.0f}) {
        SCOPED_TRACE(yaw);
        player->XaxisClamp = yaw;
        frames(30);
        EXPECT_TRUE(dot->activeInHierarchy());
        EXPECT_LT(glm::distance(dot->getComponent<tb::RectTransform>()->centre(), centre), 0.01f);
        const tb::Image* image = dot->getComponent<tb::Image>();
        ASSERT_NE(image, nullptr);
        // The image's own alpha and that of its canvas groups multiply, so either one alone could
        // hide the dot.
        EXPECT_GT(image->color.a * tb::CanvasGroup::effectiveAlpha(*dot), 0.5f);
    }
}

// Pulling drains 1/60 of the bar per frame and resting refills 1/120, hence about 60 and 120
// frames. The one-frame tolerance absorbs float rounding in the sums.
TEST_F(PlayerGrapple, AFullBarEmptiesInOneSecondOfPullingAndRefillsInTwoWithTheButtonLiveOnlyWhenFull) {
    ASSERT_EQ(charge(), 1);
    ASSERT_TRUE(interactable());
    ASSERT_GT(fireAndWaitForThePull(), 0);
    int drained = 0;
    while (charge() > 0 && drained < 200) {
        frames(1);
        ++drained;
        EXPECT_FALSE(interactable());
    }
    EXPECT_NEAR(drained, 60, 1);
    frames(10);
    // This needs a target that 70 frames of pulling do not reach; a faster grappleSpeed or a
    // nearer target would end the pull by arrival instead.
    EXPECT_TRUE(player->isGrappling);  // an empty bar does not end the pull
    EXPECT_EQ(charge(), 0);

    player->ReleaseGrapple();
    int refilled = 0;
    while (charge() < 1 && refilled < 400) {
        EXPECT_FALSE(interactable());
        frames(1);
        ++refilled;
    }
    EXPECT_NEAR(refilled, 120, 1);
    EXPECT_TRUE(interactable());
    EXPECT_EQ(player->grapplebar->color, player->grapplebarColor.evaluate(1));
}

TEST_F(PlayerGrapple, AClickWithoutATargetOrWithAPartBarFiresNothing) {
    // Turned away: the sweep finds nothing, and the target kept from before does not fire.
    player->XaxisClamp = 180;
    frames(30);
    ASSERT_FALSE(player->grapplerayHit.collider);
    player->grapplebar->setFillAmount(0.5f);
    frames(1);
    float before = charge();
    tap("GrappleButton");  // not interactable: the button does not even hear it
    frames(1);
    // Forced live so that the click gets through and the missing target is also put to the test.
    player->grapplebutton->setInteractable(true);
    tap("GrappleButton");
    frames(1);
    // Two frames passed since the reading, each adding 0.5 / 60, about 0.0167 in total.
    EXPECT_NEAR(charge(), before + 2 * 0.5f * kDt, 1e-5f);  // it kept refilling
    EXPECT_EQ(hook().currentStateName(), "Idle");

    // Facing the target again with a part bar: the click ends the step before the crosshair,
    // charge and button are touched.
    player->XaxisClamp = 0;
    frames(30);
    ASSERT_TRUE(player->grapplerayHit.collider);
    // These three values are ones an ordinary frame would change: the bar would refill, the
    // crosshair flag would come on and the button would go dead. Finding them untouched shows that
    // the step ended early.
    player->grapplebar->setFillAmount(0.5f);
    player->grappleCrossHair->setBool(player->isgrappleid, false);
    player->grapplebutton->setInteractable(true);
    tap("GrappleButton");
    frames(1);
    EXPECT_EQ(charge(), 0.5f);
    EXPECT_FALSE(player->grappleCrossHair->getBool(player->isgrappleid));
    EXPECT_TRUE(interactable());
    EXPECT_EQ(hook().currentStateName(), "Idle");
    // Longer than the throw clip's 0.1 s, so a pull started late by its event would show.
    for (int i = 0; i < 20; ++i) frames(1);
    EXPECT_FALSE(player->isGrappling);
}

TEST_F(PlayerGrapple, ThePullArrivesOnlyCloserThanTwoUnitsToTheTargetsPosition) {
    // Placed by hand and stepped alone, so nothing but the distance decides; the far target is
    // put away so that the search cannot pick it instead.
    target().setActive(false);
    struct Case {
        float distance;
        bool arrives;
    };
    // The limit is strict: exactly 2.0 keeps pulling and 1.999 arrives.
    for (Case c : {Case{2.0f, false}, Case{1.999f, true}, Case{0.5f, true}, Case{2.001f, false}}) {
        SCOPED_TRACE(c.distance);
        player->transform().setPosition({0, 1, 0});
        tb::GameObject* t = pullTowards({0, 1, c.distance});
        player->slideDir = vec3(1, 3, 2);
        player->GrappleHandler();
        EXPECT_EQ(player->isGrappling, !c.arrives);
        // Arrival clears only the vertical part of slideDir; a pull still under way leaves it
        // alone.
        EXPECT_EQ(player->slideDir, c.arrives ? vec3(1, 0, 2) : vec3(1, 3, 2));
        // Released before the box is destroyed, so that the next case starts without a pull or a
        // collider from this one.
        player->ReleaseGrapple();
        engine.destroyImmediate(t);
    }
}

TEST_F(PlayerGrapple, ALandingDuringAPullReleasesItAndKeepsTheSlidesVerticalSpeed) {
    ASSERT_NO_FATAL_FAILURE(pullUpAndAway());
    player->slideDir = vec3(0.5f, 2, 0);
    // A null collider counts as ground here. Unlike an arrival, this release leaves slideDir.y at
    // 2.
    player->OnGround(nullptr);
    EXPECT_FALSE(player->isGrappling);
    EXPECT_EQ(player->slideDir, vec3(0.5f, 2, 0));
    EXPECT_TRUE(stopGrapple());
    EXPECT_FALSE(player->grappleCollider);
    EXPECT_FALSE(player->grappleLine->isActiveAndEnabled());
    EXPECT_EQ(cameraController().trauma, 1);  // the landing shake came with it
    frames(70);
    EXPECT_EQ(fov(), cameraController().normalFov);
}

TEST_F(PlayerGrapple, OnlySolidGroundUnderTheFeetEndsAPullNotAPickupsTriggerOrThePlayersOwnParts) {
    ASSERT_NO_FATAL_FAILURE(pullUpAndAway());
    // Things put where the feet are, as the pull carries the player into them.
    auto underFoot = [&](const char* name, bool trigger) {
        tb::GameObject* thing = engine.createObject(name);
        thing->transform().setPosition(engine.findByPath("Player/Feet")->transform().position());
        auto* sphere = thing->addComponent<tb::SphereCollider>();
        sphere->radius = 0.6f;
        sphere->isTrigger = trigger;
        // The pull keeps moving the player, so the object must be met within these two frames,
        // before the feet leave it behind.
        frames(2);
    };
    underFoot("CoinPickup", true);
    EXPECT_TRUE(player->isGrappling) << "a coin's pickup sphere ended the pull in mid-air";
    EXPECT_FALSE(player->isGrounded);
    player->OnGround(player->gameObject().getComponent<tb::CharacterController>());
    EXPECT_TRUE(player->isGrappling) << "the player's own capsule is not ground";
    // Same sphere as the coin but solid, so isTrigger alone accounts for the different result.
    underFoot("Ledge", false);
    EXPECT_TRUE(player->isGrounded);
    EXPECT_FALSE(player->isGrappling);
}

TEST_F(PlayerGrapple, AfterAReleaseThePullVelocityLosesASixtiethEachFrameAtSixtyFramesASecond) {
    // With damping 1 each frame multiplies the velocity by 1 - 1/60, so x goes from 6 to about
    // 5.52 after five frames.
    player->dampingGrappleSpeed = 1;
    player->grappleDir = vec3(6, 0, -3);
    float expected = 1;
    for (int i = 1; i <= 5; ++i) {
        frames(1);
        expected *= 59.0f / 60;
        EXPECT_NEAR(player->grappleDir.x, 6 * expected, 1e-4f) << "frame " << i;
        EXPECT_NEAR(player->grappleDir.z, -3 * expected, 1e-4f) << "frame " << i;
    }
}

TEST_F(PlayerGrapple, WithoutItsBarTheHookNeverFiresButThePullVelocityStillDecays) {
    player->grapplebar = nullptr;
    player->dampingGrappleSpeed = 1;
    player->grappleDir = vec3(6, 0, 0);
    frames(1);
    EXPECT_NEAR(player->grappleDir.x, 6 * 59.0f / 60, 1e-4f);
    // The button was live with the full bar from SetUp, so the step itself must have switched it
    // off.
    EXPECT_FALSE(interactable());
    // Forced live again, so that it is the missing bar and not a dead button that stops the hook.
    player->grapplebutton->setInteractable(true);
    tap("GrappleButton");
    frames(10);
    EXPECT_EQ(hook().currentStateName(), "Idle");
    EXPECT_FALSE(player->isGrappling);
}

TEST_F(PlayerGrapple, ATargetThatStopsExistingMidPullEndsThePull) {
    ASSERT_GT(fireAndWaitForThePull(), 0);
    frames(5);
    // From here on target() must not be called, as it dereferences the result of a lookup that no
    // longer finds the object.
    engine.destroyImmediate(&target());
    frames(1);
    EXPECT_FALSE(player->isGrappling);
    EXPECT_TRUE(stopGrapple());
}

TEST_F(PlayerGrapple, ThePullAndTheRechargeAllocateNothingPerFrame) {
    ASSERT_GT(fireAndWaitForThePull(), 0);
    // Warm-up, so that one-time work at the start of the pull stays out of the count.
    frames(5);
    // Whole frames: the grapple step with the animators, the field-of-view change and the rope.
    auto measure = [&](int n) {
        AllocationCount count;
        frames(n);
        count.stop();
        return count.allocations();
    };
    EXPECT_EQ(measure(30), 0);
    ASSERT_TRUE(player->isGrappling);
    player->ReleaseGrapple();
    frames(2);
    EXPECT_EQ(measure(30), 0);
    // About 35 frames of pulling leave some 0.42 of the bar and 32 frames of refilling add 0.27,
    // so it ends near 0.68.
    EXPECT_LT(charge(), 1);  // still recharging while measured
}

TEST_F(PlayerGrapple, TheRopeCurveRunsFromTheTargetToTheWorldOrigin) {
    player->RopePhysics();
    tb::LineRenderer& rope = *player->grappleLine.get();
    // Eleven points are the ten samples plus the end point, in place of the two-point line drawn
    // during a pull.
    ASSERT_EQ(rope.positionCount(), 11);
    EXPECT_EQ(rope.getPosition(0), target().transform().position());
    EXPECT_EQ(rope.getPosition(10), vec3(0));
    EXPECT_EQ(player->allRopeSections.size(), 11u);
}

}  // namespace
}  // namespace tbtest
