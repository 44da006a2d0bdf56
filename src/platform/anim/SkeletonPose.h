#pragma once
// What an Animator poses when a clip names a model clip: the joints of a model's skeleton under
// its object (the SkinnedMeshRenderer draws them; the animation layer only sees this). Joints
// that follow an object with a collider or rigidbody are not visual joints and are never posed.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

struct Model;

class SkeletonPose : public Component {
  public:
    // The model whose skeleton this is, or nullptr when none is drawn.
    virtual const Model* model() const = 0;
    // Looks the joints' objects up, the first time and after one of them was destroyed.
    virtual void refreshJoints() = 0;
    // True when an animator may pose the joint (as of refreshJoints).
    virtual bool isVisualJoint(int joint) const = 0;
    // A joint's pose relative to its parent joint.
    virtual vec3 jointLocalPosition(int joint) const = 0;
    virtual quat jointLocalRotation(int joint) const = 0;
    virtual vec3 jointLocalScale(int joint) const = 0;
    virtual void setJointLocal(int joint, vec3 position, quat rotation, vec3 scale) = 0;
    // An animator set the pose this frame.
    virtual void markAnimated() = 0;
};

}  // namespace tb
