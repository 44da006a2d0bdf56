#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "camera/StaticCameraController.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/data/DataLibrary.h"
#include "platform/render/Camera.h"
#include "records/CameraShakePreset.h"

namespace tb {
namespace {

constexpr float kDt = 1 / 60.f;
const vec3 kInitRot{6, 20, 0};  // a store camera looking slightly down and to the right

// The local rotation a transform holds once given these Euler angles (it keeps unit quaternions).
quat held(vec3 euler) { return glm::normalize(eulerToQuat(euler)); }

// A camera without a player, as in the store: the shake sits on the camera object itself.
struct MenuCamera {
    MenuCamera() {
        GameObject* go = engine.createObject("StoreCamera");
        go->transform().setLocalEulerAngles(kInitRot);
        go->addComponent<Camera>();
        shake = go->addComponent<StaticCameraController>();
        preset = std::make_shared<CameraShakePreset>();
        preset->maximumAngularShake = {3, 2, 1};
        // Off the whole numbers, so a sample lands on the noise lattice (where it reads 0.5) rarely.
        preset->maximunAngularFrequency = {11, 23, 29};
        preset->traumaExponent = 3;
        preset->recoverySpeed = 1.5f;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
    quat rotation() const { return shake->transform().localRotation(); }

    Engine engine;
    StaticCameraController* shake;
    std::shared_ptr<CameraShakePreset> preset;
};

TEST(StaticCameraController, RegistersOnCreationAndTheAccessorMakesOneWhenNoneIsAlive) {
    MenuCamera cam;
    EXPECT_EQ(StaticCameraController::staticCameraController(cam.engine), cam.shake);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(cam.shake->InitRot[i], kInitRot[i], 1e-3f) << i;
    // Per scene, the newest wins.
    auto* newer = cam.engine.createObject("Other")->addComponent<StaticCameraController>();
    EXPECT_EQ(StaticCameraController::staticCameraController(cam.engine), newer);
    cam.engine.destroyImmediate(&newer->gameObject());
    StaticCameraController* made = StaticCameraController::staticCameraController(cam.engine);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, cam.shake);
    EXPECT_EQ(made->gameObject().name, "StaticCameraController");
    EXPECT_EQ(StaticCameraController::staticCameraController(cam.engine), made);
}

TEST(StaticCameraController, WithoutAShakeTheRotationIsExactlyTheInitialOneEveryFrame) {
    MenuCamera cam;
    const quat initial = held(cam.shake->InitRot);
    for (int i = 0; i < 30; ++i) {
        cam.frames(1);
        ASSERT_EQ(cam.rotation(), initial) << "frame " << i;
        ASSERT_EQ(cam.shake->DeltaRot(), vec3(0));
    }
    // Any rotation applied by other means is overwritten in the next frame.
    cam.shake->transform().setLocalEulerAngles({40, -70, 15});
    cam.frames(1);
    EXPECT_EQ(cam.rotation(), initial);

    // Once a shake has died out the rotation is exactly the initial one again.
    cam.shake->InduceStress(1, cam.preset);
    cam.frames(5);
    EXPECT_NE(cam.rotation(), initial);
    cam.frames(40);  // 1/1.5 s of decay has passed
    EXPECT_EQ(cam.shake->trauma, 0.0f);
    cam.frames(1);
    EXPECT_EQ(cam.rotation(), initial);
}

TEST(StaticCameraController, ShakeReadsNoiseRowsZeroToTwoAroundTheInitialRotation) {
    MenuCamera cam;
    cam.frames(1);
    cam.shake->InduceStress(1, cam.preset);
    EXPECT_EQ(cam.shake->seed, 0.0f);  // never drawn
    EXPECT_EQ(cam.shake->trauma, 1.0f);
    EXPECT_EQ(cam.shake->maxAngularShake, vec3(3, 2, 1));
    EXPECT_EQ(cam.shake->maxAngularFrequency, vec3(11, 23, 29));
    EXPECT_EQ(cam.shake->traumaExponent, 3.0f);

    for (int i = 0; i < 20; ++i) {
        float trauma = cam.shake->trauma;  // the frame uses the trauma left by the one before
        cam.frames(1);
        float t = float(cam.engine.time.time);
        float k = std::pow(trauma, 3.0f);
        vec3 expected{k * 3 * (2 * perlinNoise(0, t * 11) - 1), k * 2 * (2 * perlinNoise(1, t * 23) - 1),
                      k * 1 * (2 * perlinNoise(2, t * 29) - 1)};
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(cam.shake->DeltaRot().x, expected.x);
        EXPECT_FLOAT_EQ(cam.shake->DeltaRot().y, expected.y);
        EXPECT_FLOAT_EQ(cam.shake->DeltaRot().z, expected.z);  // no tilt, no smoothing
        EXPECT_NEAR(cam.shake->trauma, std::max(0.0f, trauma - 1.5f * kDt), 1e-6f);
        EXPECT_EQ(cam.rotation(), held(cam.shake->InitRot + cam.shake->DeltaRot()));
    }
    EXPECT_NE(cam.shake->DeltaRot(), vec3(0));
}

TEST(StaticCameraController, StressIsClampedAndARequestRestartsTheShakeWithItsPreset) {
    MenuCamera cam;
    struct Case {
        float stress, trauma;
    };
    for (Case c : {Case{3, 1}, Case{1, 1}, Case{0.4f, 0.4f}, Case{-1, 0}}) {
        SCOPED_TRACE(c.stress);
        cam.shake->InduceStress(c.stress, cam.preset);
        EXPECT_EQ(cam.shake->trauma, c.trauma);
    }

    // Two browse steps in quick succession: the second restarts at full trauma with its preset.
    auto right = std::make_shared<CameraShakePreset>();
    right->maximumAngularShake = {0.5f, 4, 0.25f};
    right->recoverySpeed = 3;
    cam.shake->InduceStress(1, cam.preset);
    cam.frames(6);
    EXPECT_LT(cam.shake->trauma, 1.0f);
    cam.shake->InduceStress(1, right);
    EXPECT_EQ(cam.shake->trauma, 1.0f);
    EXPECT_EQ(cam.shake->maxAngularShake, vec3(0.5f, 4, 0.25f));
    EXPECT_EQ(cam.shake->recoverySpeed, 3.0f);
    EXPECT_EQ(cam.shake->seed, 0.0f);
    cam.frames(1);
    EXPECT_NEAR(cam.shake->trauma, 1 - 3 * kDt, 1e-6f);
}

TEST(StaticCameraController, PauseHoldsTheShakeAndItsTrauma) {
    MenuCamera cam;
    cam.frames(1);
    cam.shake->InduceStress(1, cam.preset);
    cam.frames(8);
    cam.engine.time.timeScale = 0;
    // The first paused frame still shows the trauma the last running frame left; then all holds.
    cam.frames(1);
    const quat paused = cam.rotation();
    const float trauma = cam.shake->trauma;
    cam.frames(20);
    EXPECT_EQ(cam.rotation(), paused);
    EXPECT_EQ(cam.shake->trauma, trauma);
    EXPECT_NE(paused, held(cam.shake->InitRot));
    cam.engine.time.timeScale = 1;
    cam.frames(1);
    EXPECT_LT(cam.shake->trauma, trauma);
}

}  // namespace
}  // namespace tb
