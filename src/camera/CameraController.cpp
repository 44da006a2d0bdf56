/*
 * Works out the camera's rotation offset once a frame and runs the timed view changes for
 * grappling. The offset is only stored in deltaRot; nothing here turns the camera object. A stress
 * request restarts the shake, and the frame step then reads the trauma, builds the three angles
 * and lets the trauma decay. The view transitions are sequences that a caller has to run, and they
 * write the field of view and the chromatic aberration together.
 */
#include "camera/CameraController.h"

#include "input/PlayerInputs.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/ChromaticAberration.h"
#include "platform/render/VolumeProfile.h"
#include "world/LevelContext.h"

namespace tb {

void CameraController::onCreate() { Maincamera = gameObject().getComponent<Camera>(); }

void CameraController::onSceneStart() {
    // A scene may have no profile, and a profile may have no chromatic aberration. Either way the
    // pointer ends up empty and writeFov skips the effect.
    volumeProfile = LevelContext::require(engine()).volumeProfile;
    chromaticAberration = volumeProfile ? volumeProfile->findShared<ChromaticAberration>() : nullptr;
}

void CameraController::CameraDeltaRotation() {
    const Time& time = engine().time;
    // Paused: hold the whole offset. The roll starts from last frame's roll with its shake, so
    // a step without smoothing would add the same shake again every paused frame.
    if (time.deltaTime <= 0) return;
    const float t = float(time.time);
    // Comes before the axis angles, which need this frame's factor, and before the decay at the
    // end, so a new shake shows at its full trauma for one frame.
    updateShakeValue();
    deltaRot.x = axisShake(0, t);
    deltaRot.y = axisShake(1, t);
    // The roll needs the move input; without it the step stops here.
    PlayerInputs* inputs = playerInputs.get();
    if (!inputs) return;
    // The roll goes against the input: with sideWaysRotation at 2, full input to the right (x = 1)
    // aims for -2 degrees.
    float rollTarget = -(inputs->MoveInput().x * sideWaysRotation);
    // Closes part of the gap per frame. With a factor of 2 and a 0.02 s frame the share is 0.04,
    // so a roll from 0 towards -2 reaches -0.08 before the shake is added.
    float roll = lerp(deltaRot.z, rollTarget, sideWaysmoothfactor * time.deltaTime);
    deltaRot.z = roll + axisShake(2, t);
    decay(time.deltaTime);
}

void CameraController::InduceStress(float stress, std::shared_ptr<CameraShakePreset> cameraShakePreset) {
    if (!cameraShakePreset) return;  // a request without a preset has nothing to shake with
    // takePreset leaves the seed alone, so it is drawn here to give the new shake a different
    // stretch of noise from the last one.
    seed = engine().random.value();
    takePreset(stress, *cameraShakePreset);
}

void CameraController::writeFov(float fov, float intensity) {
    // Camera and effect are tested separately, so one still changes when the other is missing.
    if (Camera* cam = Maincamera.get()) cam->fieldOfView = fov;
    if (chromaticAberration) chromaticAberration->setIntensity(intensity);
}

Sequence CameraController::SetGrapplingFov() {
    // The component can be destroyed while the sequence waits for the next frame. This reference
    // is tested after each wait, before any member is touched.
    Ref<CameraController> self(this);
    float elapsed = 0.01f;
    // No final assignment: the view ends just short of grapplingFov.
    while (elapsed < changegrapplingfovTime) {
        // With the default 1 s, the first write has k = 0.01 and sets 60.4 degrees rather than 60.
        float k = elapsed / changegrapplingfovTime;
        writeFov(lerp(normalFov, grapplingFov, k), lerp(0.0f, 1.0f, k));
        co_await NextFrame{};
        if (!self) co_return;
        elapsed += engine().time.deltaTime;
    }
}

// Both transitions write the same view and effect, and neither stops the other, so a caller should
// end one before it starts the other.
Sequence CameraController::SetNormalFov() {
    Ref<CameraController> self(this);
    float elapsed = 0.01f;
    while (elapsed < changenormalfovTime) {
        float k = elapsed / changenormalfovTime;
        writeFov(lerp(grapplingFov, normalFov, k), lerp(1.0f, 0.0f, k));
        co_await NextFrame{};
        if (!self) co_return;
        elapsed += engine().time.deltaTime;
    }
    // The loop ends before k reaches 1, so this write lands exactly on the normal view with the
    // effect off. It is also the only write when the transition time is 0.01 s or less.
    writeFov(normalFov, 0);
}

TB_REGISTER(CameraController) {
    t.field("chromaticAberration", &CameraController::chromaticAberration);
    t.field("Maincamera", &CameraController::Maincamera);
    t.field("volumeProfile", &CameraController::volumeProfile);
    t.field("playerInputs", &CameraController::playerInputs).required();
    t.field("deltaRot", &CameraController::deltaRot);
    t.field("sideWaysRotation", &CameraController::sideWaysRotation);
    t.field("sideWaysmoothfactor", &CameraController::sideWaysmoothfactor);
    t.field("normalFov", &CameraController::normalFov);
    t.field("grapplingFov", &CameraController::grapplingFov);
    t.field("changegrapplingfovTime", &CameraController::changegrapplingfovTime);
    t.field("changenormalfovTime", &CameraController::changenormalfovTime);
    // The shake fields belong to TraumaShake but are registered under this type, and the static
    // camera's registration lists them again; a new shake field needs a line in both.
    t.field("maxAngularShake", &CameraController::maxAngularShake);
    t.field("maxAngularFrequency", &CameraController::maxAngularFrequency);
    t.field("seed", &CameraController::seed);
    t.field("trauma", &CameraController::trauma);
    t.field("traumaExponent", &CameraController::traumaExponent);
    t.field("shakevalue", &CameraController::shakevalue);
    t.field("recoverySpeed", &CameraController::recoverySpeed);
    // Shown in dumps; data and scenarios cannot write it.
    t.property<vec3>(
        "DeltaRot", [](const CameraController& c) { return c.DeltaRot(); }, nullptr);
    t.method("InduceStress", &CameraController::InduceStress);
    t.method("SetGrapplingFov", &CameraController::SetGrapplingFov);
    t.method("SetNormalFov", &CameraController::SetNormalFov);
    t.method("CameraDeltaRotation", &CameraController::CameraDeltaRotation);
}

}  // namespace tb
