#pragma once
// Rotation offset of the in-level camera: a roll into strafes plus a trauma-based shake, read
// by the look step through DeltaRot. Also the field-of-view transitions used while grappling,
// which drive the scene's chromatic aberration with them.
#include <memory>

#include "camera/TraumaShake.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "records/CameraShakePreset.h"

namespace tb {

class Camera;
class ChromaticAberration;
class PlayerInputs;
class VolumeProfile;

class CameraController : public Component, public TraumaShake {
  public:
    std::shared_ptr<ChromaticAberration> chromaticAberration;  // empty when the profile has none
    Ref<Camera> Maincamera;                                    // the camera on this object
    std::shared_ptr<VolumeProfile> volumeProfile;              // the scene's post-processing profile
    Ref<PlayerInputs> playerInputs;
    vec3 deltaRot{0};                  // degrees: x pitch, y yaw, z roll
    float sideWaysRotation = 2;        // roll at full sideways input, degrees
    float sideWaysmoothfactor = 2;     // per second
    float normalFov = 60;              // degrees
    float grapplingFov = 100;          // degrees
    float changegrapplingfovTime = 1;  // seconds
    float changenormalfovTime = 1;     // seconds
    // The shake's tuning, trauma and noise row: TraumaShake.

    vec3 DeltaRot() const { return deltaRot; }

    // Restarts the shake at clamp(stress, 0, 1) with the preset's tuning and a new noise row.
    void InduceStress(float stress, std::shared_ptr<CameraShakePreset> cameraShakePreset);
    // Timed transitions for the caller's scheduler; both start from their fixed end values.
    Sequence SetGrapplingFov();
    Sequence SetNormalFov();
    void CameraDeltaRotation();

    void onCreate() override;
    void onSceneStart() override;
    void onFrame() override { CameraDeltaRotation(); }

  private:
    void writeFov(float fov, float intensity);
};

}  // namespace tb
