#pragma once
// One kind of camera shake, shared by reference between everything that requests it.
#include "platform/core/Math.h"
#include "platform/data/Record.h"

namespace tb {

class CameraShakePreset : public Record {
  public:
    vec3 maximumAngularShake{1, 1, 1};         // largest angle per axis (pitch, yaw, roll), degrees
    vec3 maximunAngularFrequency{25, 25, 25};  // noise walked per second of game time, per axis
    float traumaExponent = 2;                  // amplitude factor = trauma ^ exponent
    float recoverySpeed = 1.5f;                // trauma lost per second of game time
};

}  // namespace tb
