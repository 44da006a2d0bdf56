#pragma once
// The trauma shake both camera components share: the last preset's tuning, the trauma and its
// linear decay, and one row of Perlin noise per axis (seed, seed + 1, seed + 2).
#include <cmath>

#include "platform/core/Math.h"
#include "records/CameraShakePreset.h"

namespace tb {

class TraumaShake {
  public:
    vec3 maxAngularShake{0};      // from the last preset, degrees
    vec3 maxAngularFrequency{0};  // from the last preset
    float seed = 0;               // noise row of the last shake, 0..1
    float trauma = 0;             // 0..1
    float traumaExponent = 0;
    float shakevalue = 0;
    float recoverySpeed = 1.5f;  // trauma per second

  protected:
    // Takes the preset's tuning and restarts the shake at clamp(stress, 0, 1); the seed stays.
    void takePreset(float stress, const CameraShakePreset& preset);
    // The amplitude factor from the trauma the previous frame left.
    void updateShakeValue() { shakevalue = std::pow(trauma, traumaExponent); }
    // Shake angle of one axis (0 pitch, 1 yaw, 2 roll) at game time t, degrees.
    float axisShake(int axis, float t) const;
    void decay(float dt) { trauma = clamp01(trauma - recoverySpeed * dt); }
};

}  // namespace tb
