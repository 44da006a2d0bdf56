#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "player/PlayerFixture.h"
#include "records/SettingsPreset.h"

namespace tbtest {
namespace {

using tb::vec2;
using tb::vec3;

class PlayerLook : public PlayerFixture {
  protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        load(std::string("[") + kFloor + "]", {0, 1.05f, 0},
             R"({"upwardClampLook": [-70, 80], "smoothRotatespeed": 1})");
        frames(60);  // the spawn landing shake dies out
        pad = centreOf("LookPad");
        engine.system<tb::TouchInput>().down(2, pad);
        frames(1);
    }
    // Drags the look touch by `by` pixels in each of `n` frames.
    void drag(vec2 by, int n) {
        for (int i = 0; i < n; ++i) {
            pad += by;
            engine.system<tb::TouchInput>().move(2, pad);
            frames(1);
        }
    }
    float degreesPerPixel() const { return player->settingsPreset->senstivity * kDt; }
    tb::Transform& camera() { return player->MainCamera->transform(); }
    vec2 pad{0};
};

TEST_F(PlayerLook, PitchStopsAtItsLimitsWithoutWindUp) {
    const float step = 120 * degreesPerPixel();
    // Dragging down turns the view down (positive pitch) until the upper limit.
    drag({0, -120}, 30);
    EXPECT_EQ(player->YaxisClamp, 80);
    EXPECT_EQ(player->lookvector, vec3(80, 0, 0));
    // The first drag the other way moves it at once.
    drag({0, 120}, 1);
    EXPECT_NEAR(player->YaxisClamp, 80 - step, 1e-4f);
    drag({0, 120}, 40);
    EXPECT_EQ(player->YaxisClamp, -70);
    drag({0, -120}, 1);
    EXPECT_NEAR(player->YaxisClamp, -70 + step, 1e-4f);
}

TEST_F(PlayerLook, YawGrowsPastAFullTurnAndTheBodyTurnsWithIt) {
    const float perFrame = 150 * degreesPerPixel();  // 25 degrees
    drag({150, 0}, 60);
    EXPECT_NEAR(player->XaxisClamp, 60 * perFrame, 1e-2f);
    EXPECT_GT(player->XaxisClamp, 1440);
    // The body keeps turning right at most 25 degrees a frame, so the smoothing follows the
    // short way; once the drag rests it settles on the accumulated yaw modulo a turn.
    frames(600);
    vec3 forward = player->transform().forward();
    float yaw = glm::radians(player->XaxisClamp);
    EXPECT_NEAR(forward.x, std::sin(yaw), 1e-3f);
    EXPECT_NEAR(forward.z, std::cos(yaw), 1e-3f);
    EXPECT_NEAR(forward.y, 0, 1e-5f);
}

TEST_F(PlayerLook, TheCameraEasesTowardsThePitchAndCarriesTheControllerOffset) {
    drag({0, -60}, 3);  // 30 degrees down
    ASSERT_NEAR(player->YaxisClamp, 30, 1e-3f);
    // smoothRotatespeed 1 at 60 frames a second: one sixtieth of the remaining angle per frame.
    tb::quat before = camera().localRotation();
    frames(1);
    tb::quat expected = glm::slerp(before, tb::eulerToQuat({30, 0, 0}), kDt);
    EXPECT_NEAR(glm::dot(camera().localRotation(), expected), 1, 1e-6f);
    frames(900);
    EXPECT_NEAR(camera().forward().y, -0.5f, 1e-3f);  // pitch +30 looks down

    // With no look input a shake still moves the camera: the target carries DeltaRot every frame.
    player->smoothRotatespeed = 60;  // snaps to the target
    cameraController().InduceStress(1, player->jumpShake);
    frames(2);
    // The body's frame step runs before its camera's, so it reads the offset of the frame before.
    vec3 offset = cameraController().DeltaRot();
    frames(1);
    EXPECT_GT(std::abs(offset.x) + std::abs(offset.y), 0.01f);
    EXPECT_NEAR(std::abs(glm::dot(camera().localRotation(), tb::eulerToQuat(vec3(30, 0, 0) + offset))), 1,
                1e-6f);
    EXPECT_NEAR(player->YaxisClamp, 30, 1e-3f);
}

TEST_F(PlayerLook, SensitivityChangesApplyFromTheNextStepAndAGrappleFreezesTheLook) {
    float before = player->YaxisClamp;
    player->settingsPreset->senstivity = 20;
    drag({0, -30}, 1);
    EXPECT_EQ(player->senstivity, 20);
    EXPECT_NEAR(player->YaxisClamp - before, 30 * 20 * kDt, 1e-4f);

    pullTowards(player->transform().position() + vec3(0, 0, 50));
    tb::quat cam = camera().localRotation(), body = player->transform().localRotation();
    drag({50, -30}, 5);
    EXPECT_NEAR(player->YaxisClamp - before, 30 * 20 * kDt, 1e-4f);
    EXPECT_EQ(camera().localRotation(), cam);
    EXPECT_EQ(player->transform().localRotation(), body);
}

}  // namespace
}  // namespace tbtest
