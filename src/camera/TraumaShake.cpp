/*
 * Copies a preset into the shake state and turns Perlin noise into a signed angle per axis.
 */
#include "camera/TraumaShake.h"

#include "platform/core/Random.h"

namespace tb {

void TraumaShake::takePreset(float stress, const CameraShakePreset& preset) {
    maxAngularShake = preset.maximumAngularShake;
    maxAngularFrequency = preset.maximunAngularFrequency;
    recoverySpeed = preset.recoverySpeed;
    traumaExponent = preset.traumaExponent;
    trauma = clamp01(stress);
}

float TraumaShake::axisShake(int axis, float t) const {
    return shakevalue *
           (maxAngularShake[axis] * (2 * perlinNoise(seed + float(axis), t * maxAngularFrequency[axis]) - 1));
}

}  // namespace tb
