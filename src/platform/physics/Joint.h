#pragma once
// A constraint between the rigid body on this object and `connectedBody`, or the world when
// that is empty. The constraint exists while both bodies are in the world: it is removed before
// either leaves (disabled, destroyed, switching between kinematic and dynamic) and built again,
// with the same frames, when both are back. A connected body that is destroyed releases this
// body: the joint holds nothing until connectedBody is set again.
//
// `anchor` and `axis` are in this object's frame. The matching frame on the connected body (or
// in the world) is taken from the pose the bodies are in when the joint is first built, and again
// when the joint is enabled or connectedBody, anchor or an axis changes. Changes are picked up at
// the next physics step or syncTransforms(), and wake both bodies.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class Rigidbody;
struct JointProxy;

enum class JointKind : uint8_t { Character, Hinge };

class Joint : public Component {
  public:
    Ref<Rigidbody> connectedBody;  // the other body; empty: the world
    vec3 anchor{0};                // local point, metres before scale (as the frames are taken)
    vec3 axis{1, 0, 0};            // local direction
    bool enableCollision = false;  // whether the two connected bodies collide with each other

    virtual JointKind kind() const = 0;
    // Whether the constraint is in the world, as of the last physics step or syncTransforms().
    bool isConnected() const;

    void onEnable() override;
    void onDisable() override;

  private:
    friend struct PhysicsWorldImpl;
    JointProxy* proxy_ = nullptr;  // owned by the physics world while enabled
};

}  // namespace tb
