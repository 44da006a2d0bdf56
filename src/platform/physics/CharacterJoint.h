#pragma once
// A limb joint: the anchor points stay together, the body swings in an elliptic cone around
// `axis` and twists about it within limits. Limits are half-angles either side of the pose the
// joint was built in.
#include "platform/physics/Joint.h"

namespace tb {

class CharacterJoint : public Joint {
  public:
    static constexpr float kDefaultSwing = 40, kDefaultTwist = 20;  // degrees

    vec3 swingAxis{0, 1, 0};            // local; swing1 turns about it (made perpendicular to axis)
    float swing1Limit = kDefaultSwing;  // degrees, about swingAxis, 0..180
    float swing2Limit = kDefaultSwing;  // degrees, about axis x swingAxis, 0..180
    float twistLimit = kDefaultTwist;   // degrees, about axis, 0..180

    JointKind kind() const override { return JointKind::Character; }
};

}  // namespace tb
