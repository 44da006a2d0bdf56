#pragma once
// Colour fringing towards the screen edges.
#include <algorithm>

#include "platform/render/VolumeEffect.h"

namespace tb {

class ChromaticAberration : public VolumeEffect {
  public:
    float intensity = 0;  // 0..1

    void setIntensity(float v) { intensity = std::clamp(v, 0.0f, 1.0f); }
};

}  // namespace tb
