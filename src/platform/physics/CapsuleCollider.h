#pragma once
// A capsule volume along a local axis; `height` includes both caps.
#include "platform/physics/Collider.h"

namespace tb {

class CapsuleCollider : public Collider {
  public:
    vec3 center{0};       // local offset, metres before scale
    float radius = 0.5f;  // metres before scale
    float height = 2;     // end to end, metres before scale
    int direction = 1;    // axis: 0 x, 1 y, 2 z

    ColliderShape shapeKind() const override { return ColliderShape::Capsule; }
    Bounds bounds() const override;
    // Cap centres in world space and the world radius, as used by the physics shape.
    void worldSegment(vec3& a, vec3& b, float& worldRadius) const;
};

}  // namespace tb
