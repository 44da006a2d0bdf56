#pragma once
// Trauma shake of a camera without a player (the store's): the same presets, noise and decay as
// the in-level camera controller, but it turns its own object, around the local rotation that
// object had when the component was created. One per scene; the newest created wins.
#include <memory>

#include "camera/TraumaShake.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "records/CameraShakePreset.h"

namespace tb {

class Engine;
class StaticCameraController : public Component, public TraumaShake {
  public:
    static Ref<StaticCameraController>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes a "StaticCameraController" object when no live instance is registered.
    static StaticCameraController* staticCameraController(Engine& engine);

    vec3 InitRot{0};   // local Euler angles at creation, degrees
    vec3 deltaRot{0};  // degrees: x pitch, y yaw, z roll
    // The shake's tuning and trauma: TraumaShake. Its seed is never drawn here, so every shake
    // reads noise rows 0, 1 and 2.

    vec3 DeltaRot() const { return deltaRot; }

    // Restarts the shake at clamp(stress, 0, 1) with the preset's tuning, on the same noise rows.
    void InduceStress(float stress, std::shared_ptr<CameraShakePreset> cameraShakePreset);
    // Computes the offset, decays the trauma and sets the object's rotation to InitRot + offset.
    void CameraDeltaRotation();

    void onCreate() override;
    void onFrame() override { CameraDeltaRotation(); }
};

}  // namespace tb
