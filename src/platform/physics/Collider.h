#pragma once
// A collision volume on an object. Without a rigid body on the object or an ancestor it is
// static level geometry; with one it becomes part of that body's compound shape. A trigger
// collider does not collide: it reports overlaps through onTriggerEnter/Stay/Exit.
// The object's lossy world scale applies to the shape.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/geometry/Mesh.h"

namespace tb {

class Rigidbody;
class PhysicsWorld;
struct ColliderProxy;

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Character };

class Collider : public Component {
  public:
    bool isTrigger = false;

    // enabled() / setEnabled() of the component switch the volume on and off.

    virtual ColliderShape shapeKind() const = 0;
    // World-space axis-aligned box around the volume.
    virtual Bounds bounds() const = 0;
    // The point of bounds() nearest to p (p itself when inside).
    vec3 closestPointOnBounds(vec3 p) const { return bounds().closestPoint(p); }
    // The rigid body on this object or its nearest ancestor, or nullptr.
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    ColliderProxy* proxy_ = nullptr;  // owned by the physics world while enabled
    ColliderProxy* kept_ = nullptr;   // the world's record while disabled, reused on enabling
};

}  // namespace tb
