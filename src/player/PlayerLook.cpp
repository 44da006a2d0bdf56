// First-person look: pitch of the camera and yaw of the body, both reached smoothly, with the
// camera controller's tilt and shake added to the camera.
#include <cmath>

#include "camera/CameraController.h"
#include "input/PlayerInputs.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "player/PlayerController.h"
#include "records/SettingsPreset.h"

namespace tb {

void PlayerController::LookHandler() {
    // Frozen during a pull: the look input of the frame is discarded.
    if (isGrappling) return;
    PlayerInputs* inputs = playerInputs.get();
    Camera* cam = MainCamera.get();
    CameraController* controller = cameraController.get();
    if (!inputs || !cam || !controller || !settingsPreset) return;
    senstivity = settingsPreset->senstivity;
    float dt = engine().time.deltaTime;
    vec2 look = inputs->LookInput();
    float dx = look.x * senstivity * dt;
    float dy = look.y * senstivity * dt;
    if (std::isnan(dx) || std::isnan(dy)) return;
    YaxisClamp -= dy;
    XaxisClamp += dx;
    // Limited without wind-up: input the other way moves it at once.
    YaxisClamp = glm::clamp(YaxisClamp, upwardClampLook.x, upwardClampLook.y);
    lookvector.x = YaxisClamp;
    float k = smoothRotatespeed * dt;
    Transform& camTransform = cam->transform();
    camTransform.setLocalRotation(
        slerp(camTransform.localRotation(), eulerToQuat(lookvector + controller->DeltaRot()), k));
    transform().setLocalRotation(slerp(transform().localRotation(), eulerToQuat(vec3(0, XaxisClamp, 0)), k));
}

}  // namespace tb
