#pragma once
// A jump link: an off-mesh connection agents cross from start to end (and back when bidirectional).
#include "platform/core/Math.h"

namespace tb {

struct JumpLink {
    static constexpr bool tbPlain = true;
    vec3 start{0};
    vec3 end{0};
    float radius = 0.5f;  // metres; how close to the mesh each end must lie to attach
    bool bidirectional = true;
};

}  // namespace tb
