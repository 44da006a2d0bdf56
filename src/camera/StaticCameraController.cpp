/*
 * Shakes a camera by setting its object's local rotation directly, and keeps the newest such
 * component in a slot of the engine. Creation stores the resting rotation, a stress request
 * restarts the trauma, and the frame step turns the trauma into an offset from that rest.
 */
#include "camera/StaticCameraController.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"

namespace tb {

// Returns the slot itself by reference, so onCreate can put the new component into it.
Ref<StaticCameraController>& StaticCameraController::instance(Engine& engine) {
    return serviceSlot<StaticCameraController>(engine);
}

StaticCameraController* StaticCameraController::staticCameraController(Engine& engine) {
    return serviceInstance<StaticCameraController>(engine, "StaticCameraController");
}

void StaticCameraController::onCreate() {
    instance(engine()) = this;
    // Has to be read before the first frame step, which overwrites the object's rotation; later it
    // would include shake.
    InitRot = transform().localEulerAngles();
}

void StaticCameraController::CameraDeltaRotation() {
    const Time& time = engine().time;
    const float t = float(time.time);
    updateShakeValue();
    deltaRot = {axisShake(0, t), axisShake(1, t), axisShake(2, t)};  // no tilt, no smoothing
    // Decay follows the angles, so they use the trauma left by the previous frame. At a
    // recoverySpeed of 1.5, a stress of 0.6 fades in 0.4 s.
    decay(time.deltaTime);
    // Built from the stored rest rotation and not from the current one, so offsets don't add up
    // from frame to frame, even when a frame has no length.
    transform().setLocalEulerAngles(InitRot + deltaRot);
}

void StaticCameraController::InduceStress(float stress,
                                          std::shared_ptr<CameraShakePreset> cameraShakePreset) {
    if (!cameraShakePreset) return;  // a request without a preset has nothing to shake with
    takePreset(stress, *cameraShakePreset);
}

TB_REGISTER(StaticCameraController) {
    // Reads the engine's slot and not this object, so an older component reports the newest one.
    // The null setter makes it read-only.
    t.property<Ref<StaticCameraController>>(
        "instance",
        [](const StaticCameraController& self) { return StaticCameraController::instance(self.engine()); },
        nullptr);
    t.field("InitRot", &StaticCameraController::InitRot);
    t.field("deltaRot", &StaticCameraController::deltaRot);
    t.field("maxAngularShake", &StaticCameraController::maxAngularShake);
    t.field("maxAngularFrequency", &StaticCameraController::maxAngularFrequency);
    t.field("seed", &StaticCameraController::seed);
    t.field("trauma", &StaticCameraController::trauma);
    t.field("traumaExponent", &StaticCameraController::traumaExponent);
    t.field("shakevalue", &StaticCameraController::shakevalue);
    t.field("recoverySpeed", &StaticCameraController::recoverySpeed);
    t.property<vec3>(
        "DeltaRot", [](const StaticCameraController& c) { return c.DeltaRot(); }, nullptr);
    t.method("InduceStress", &StaticCameraController::InduceStress);
    t.method("CameraDeltaRotation", &StaticCameraController::CameraDeltaRotation);
}

}  // namespace tb
