#pragma once
// A hinge: the anchor points stay together and the body turns only about `axis`. The angle is
// this body's turn about the axis relative to the connected body (right-handed), 0 at the pose
// the joint was built in.
#include "platform/physics/Joint.h"

namespace tb {

class HingeJoint : public Joint {
  public:
    bool useLimits = false;
    float min = 0;  // degrees, -180..180
    float max = 0;  // degrees, -180..180; a min above max is read as the range between them

    JointKind kind() const override { return JointKind::Hinge; }
};

}  // namespace tb
