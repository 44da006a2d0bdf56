#include <gtest/gtest.h>

#include <cmath>

#include "level/GameManager.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "player/PlayerFixture.h"
#include "records/SettingsPreset.h"
#include "world/LevelContext.h"

namespace tbtest {
namespace {

using tb::vec3;

constexpr float kSin60 = 0.8660254f, kCos60 = 0.5f;

void expectNear(vec3 actual, vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

using PlayerLocomotion = PlayerFixture;

TEST_F(PlayerLocomotion, StandingStillFallsByGravityOnlyAndStaysOnTheFloor) {
    // The component defaults: mass 70, gravity 9.8.
    load(std::string("[") + kFloor + "]", {0, 1.05f, 0}, R"({"mass": 70, "gravity": 9.8})");
    frames(60);
    vec3 rest = position();
    frames(30);
    EXPECT_EQ(player->moveDir, vec3(0, -70 * 9.8f * kDt, 0));
    EXPECT_NEAR(player->moveDir.y, -11.4333f, 1e-3f);
    // The capsule keeps it on the floor: no sinking and no drift.
    expectNear(position(), rest, 1e-3f);
    EXPECT_NEAR(position().y, 1.0f, 0.1f);
    EXPECT_TRUE(player->isGrounded);
}

// A tilted box whose top face, at the origin, has the given rotation; the player hangs above it.
struct SlopeCase {
    const char* name;
    vec3 rotation;  // Euler degrees of the box
    bool slides;
    vec3 slide;  // expected slideDir
};
void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class PlayerSlopes : public PlayerFixture, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(PlayerSlopes, SlideFollowsTheWorldAxesFromMaxSlopeAngleOn) {
    const SlopeCase& c = GetParam();
    std::string box = R"([{"name": "Slope", "position": [0, -0.25, 0], "scale": [6, 0.5, 6], "rotation": [)" +
                      std::to_string(c.rotation.x) + "," + std::to_string(c.rotation.y) + "," +
                      std::to_string(c.rotation.z) + R"(], "components": [{"type": "BoxCollider"}]}])";
    // Ray from 0.9 m below the body centre, long enough to reach the face 2 m below it.
    load(box, {0, 2, 0}, R"({"slopecheckpos": [0, -0.9, 0], "sloperaycastdistance": 2, "maxSlopeAngle": 60,
                              "maxslideForce": 10, "slopeLayer": [0]})");
    frames(1);
    EXPECT_EQ(player->onSlope, c.slides);
    expectNear(player->slideDir, c.slide);
    ASSERT_NE(player->sloperayHit.collider, nullptr);
    EXPECT_EQ(&player->sloperayHit.collider->gameObject(), engine.findByPath("Slope"));
}

constexpr float k60 = 60.0f / 90.0f * 10.0f;
INSTANTIATE_TEST_SUITE_P(
    Normals, PlayerSlopes,
    ::testing::Values(
        // normal (sin 60, cos 60, 0): slides up that slope
        SlopeCase{"RisingTowardsMinusX", {0, 0, -60}, true, vec3(-kCos60, kSin60, 0) * k60},
        // normal (-sin 60, cos 60, 0): slides down it
        SlopeCase{"RisingTowardsPlusX", {0, 0, 60}, true, vec3(-kCos60, -kSin60, 0) * k60},
        // normal (0, cos 60, sin 60): slides sideways
        SlopeCase{"RisingTowardsMinusZ", {60, 0, 0}, true, vec3(-1, 0, 0) * k60},
        SlopeCase{"OneDegreeBelowTheLimit", {0, 0, 59}, false, vec3(0)},
        SlopeCase{"Flat", {0, 0, 0}, false, vec3(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerLocomotion, TheKeptSlopeHitDumpsNoColliderOnceItsColliderIsDestroyed) {
    load(R"([{"name": "Slope", "position": [0, -0.25, 0], "scale": [6, 0.5, 6],
               "components": [{"type": "BoxCollider"}]}])",
         {0, 2, 0}, R"({"slopecheckpos": [0, -0.9, 0], "sloperaycastdistance": 2, "slopeLayer": [0]})");
    const tb::FieldDesc* field = tb::Registry::get().typeOf(*player)->field("sloperayHit");
    ASSERT_NE(field, nullptr);
    auto dump = [&] { return field->write(static_cast<const tb::EngineObject*>(player)); };
    frames(1);
    ASSERT_EQ(dump()["collider"], "Slope");
    player->died = true;  // the frame step, slope test included, stops: the hit is kept
    engine.destroy(engine.findByPath("Slope"));
    frames(1);
    EXPECT_TRUE(dump()["collider"].is_null());
    EXPECT_EQ(player->sloperayHit.gameObject(), nullptr);
}

TEST_F(PlayerLocomotion, SlideDecaysOffTheSlopeInsteadOfStopping) {
    load(std::string("[") + kFloor + "]", {0, 1.05f, 0}, R"({"dampingSlideforce": 1})");
    frames(30);
    player->slideDir = vec3(-3, 0, 0);
    frames(1);
    // One frame off a slope keeps (1 - dampingSlideforce * dt) of it.
    expectNear(player->slideDir, vec3(-3, 0, 0) * (1 - kDt));
    EXPECT_FALSE(player->onSlope);
    frames(600);
    EXPECT_LT(glm::length(player->slideDir), 0.01f);
}

TEST_F(PlayerLocomotion, JumpOnTheFirstFrameGoesStraightUp) {
    load(std::string("[") + kFloor + "]", {0, 1.05f, 0},
         R"({"upjumpSpeed": 6.5, "mass": 30, "fallSpeed": 0.6})");
    // moveDir is still zero: the jump has no forward part.
    tap("JumpButton");
    float y0 = position().y;
    frames(1);
    ASSERT_TRUE(player->isJumping);
    EXPECT_EQ(player->jumpDir, vec3(0, 6.5f - 30 * 0.6f * kDt, 0));
    EXPECT_NEAR(position().y - y0, 6.5f * kDt, 1e-4f);
}

TEST_F(PlayerLocomotion, ASecondJumpDuringTheArcIsIgnoredAndLandingEndsItWithOneShake) {
    load(std::string("[") + kFloor + "]", {0, 1.05f, 0},
         R"({"upjumpSpeed": 6.5, "mass": 30, "fallSpeed": 0.6})");
    frames(60);  // the spawn landing and its shake are over
    ASSERT_TRUE(player->isGrounded);
    float y0 = position().y;
    tap("JumpButton");
    frames(1);
    const float fall = 30 * 0.6f * kDt;
    // Standing still, last frame's velocity pointed straight down: the jump goes straight up.
    EXPECT_EQ(player->jumpDir, vec3(0, 6.5f - fall, 0));
    // The arc moves the body; gravity stays out of the frame's velocity.
    EXPECT_EQ(player->moveDir, vec3(0));

    frames(8);
    EXPECT_FALSE(player->isGrounded);
    tap("JumpButton");
    frames(1);
    // The arc went on: the vertical speed kept falling instead of starting over.
    EXPECT_NEAR(player->jumpDir.y, 6.5f - 10 * fall, 1e-4f);
    EXPECT_GT(position().y, y0 + 0.4f);

    // Trauma only rises when a shake is induced.
    int shakes = 0;
    float trauma = cameraController().trauma;
    for (int i = 0; i < 240 && player->isJumping; ++i) {
        frames(1);
        shakes += cameraController().trauma > trauma;
        trauma = cameraController().trauma;
    }
    ASSERT_FALSE(player->isJumping);
    EXPECT_TRUE(player->isGrounded);
    for (int i = 0; i < 60; ++i) {
        frames(1);
        shakes += cameraController().trauma > trauma;
        trauma = cameraController().trauma;
    }
    EXPECT_EQ(shakes, 1);
    EXPECT_NEAR(position().y, y0, 0.02f);

    // Landed, a new press jumps again.
    tap("JumpButton");
    frames(1);
    EXPECT_TRUE(player->isJumping);
    EXPECT_EQ(player->jumpDir, vec3(0, 6.5f - fall, 0));
}

TEST_F(PlayerLocomotion, APullCarriesTheBodyWithoutGravityAndAJumpDuringItBoostsThePullUpwards) {
    load(std::string("[") + kFloor + "]", {0, 1.05f, 0},
         R"({"grappleJumpSpeed": 4, "grappleSpeed": 2, "forwardjumpSpeed": 5, "upjumpSpeed": 6.5, "mass": 30,
            "fallSpeed": 0.6})");
    frames(60);
    pullTowards(position() + vec3(0, 0, 50));
    frames(1);
    auto near = [](vec3 a, vec3 b) { return glm::distance(a, b) < 1e-4f; };
    // The pull alone: no walking, no slide, no gravity.
    EXPECT_PRED2(near, player->moveDir, vec3(0, 0, 2));
    tap("JumpButton");
    frames(1);
    ASSERT_TRUE(player->isJumping);
    EXPECT_PRED2(near, player->grappleDir, vec3(0, 4, 2));
    // The jump follows last frame's velocity, the pull along +z.
    EXPECT_NEAR(player->jumpDir.x, 0, 1e-6f);
    EXPECT_NEAR(player->jumpDir.y, 6.5f - 30 * 0.6f * kDt, 1e-5f);
    EXPECT_NEAR(player->jumpDir.z, 5, 1e-4f);
    EXPECT_PRED2(near, player->moveDir, vec3(0, 4, 2));
    // The next grapple step aims the pull at the target again: the boost lasted one frame.
    frames(1);
    EXPECT_NEAR(player->grappleDir.y, 0, 0.05f);
}

TEST_F(PlayerLocomotion, CreationSetsTheCapsuleAndSensitivityAndTheSceneStartTakesTheGameManager) {
    load(std::string("[") + kFloor + "]", {0, 1.6f, 0}, R"({"normalHeight": 3})");
    ASSERT_NE(player->settingsPreset, nullptr);
    ASSERT_NE(player->settingsPreset->senstivity, 0);
    EXPECT_EQ(player->senstivity, player->settingsPreset->senstivity);
    EXPECT_EQ(player->cc->height, 3);
    frames(60);
    EXPECT_NEAR(position().y, 1.5f, 0.1f);  // the taller capsule stands on the floor
    // The test level has no manager of its own: one was made when the scene started, before the
    // first frame step, and it filled the level context with this player.
    ASSERT_NE(tb::GameManager::instance(engine).get(), nullptr);
    EXPECT_EQ(tb::GameManager::instance(engine)->Player.get(), &player->gameObject());
    EXPECT_EQ(tb::LevelContext::of(engine).Player.get(), &player->gameObject());
}

TEST_F(PlayerLocomotion, WalkingFollowsTheBodyYawAtMoveSpeed) {
    load(std::string("[") + kFloor + "]", {0, 1.05f, 0}, R"({"MoveSpeed": 5, "Accleration": 1})");
    player->transform().setLocalRotation(tb::eulerToQuat({0, 90, 0}));
    player->XaxisClamp = 90;
    frames(600);  // CurrentSpeed approaches MoveSpeed
    EXPECT_NEAR(player->CurrentSpeed, 5, 0.01f);
    auto& touches = engine.system<tb::TouchInput>();
    tb::vec2 stick = centreOf("Joystick");
    // Full diagonal push beyond the radius: limited to length 1.
    touches.down(1, stick);
    frames(1);
    touches.move(1, stick + tb::vec2(400, 400));
    frames(1);
    vec3 start = position();
    frames(60);
    touches.up(1, stick);
    vec3 walked = position() - start;
    // Yaw 90: forward is +x, right is -z.
    EXPECT_NEAR(glm::length(tb::vec2(walked.x, walked.z)), 5, 0.1f);
    EXPECT_NEAR(walked.x, 5 * std::sqrt(0.5f), 0.1f);
    EXPECT_NEAR(walked.z, -5 * std::sqrt(0.5f), 0.1f);
}

TEST_F(PlayerLocomotion, ADeadBodyReadsNoInputAndNeitherMovesNorTurns) {
    load(std::string("[") + kFloor + "]", {0, 1.05f, 0});
    frames(60);
    player->died = true;
    vec3 at = position();
    tb::quat facing = player->transform().localRotation();
    auto& touches = engine.system<tb::TouchInput>();
    tb::vec2 stick = centreOf("Joystick"), pad = centreOf("LookPad");
    touches.down(1, stick);
    touches.down(2, pad);
    frames(1);
    touches.move(1, stick + tb::vec2(0, 150));
    touches.move(2, pad + tb::vec2(200, 50));
    tap("JumpButton");
    frames(30);
    EXPECT_EQ(player->playerInputs->moveInput, tb::vec2(0));  // never refreshed
    EXPECT_FALSE(player->isJumping);
    EXPECT_EQ(player->XaxisClamp, 0);
    EXPECT_EQ(position(), at);
    EXPECT_EQ(player->transform().localRotation(), facing);
}

}  // namespace
}  // namespace tbtest
