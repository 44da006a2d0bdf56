#pragma once
// A sphere volume; a non-uniform scale uses its largest component.
#include "platform/physics/Collider.h"

namespace tb {

class SphereCollider : public Collider {
  public:
    vec3 center{0};       // local offset, metres before scale
    float radius = 0.5f;  // metres before scale

    ColliderShape shapeKind() const override { return ColliderShape::Sphere; }
    Bounds bounds() const override;
};

}  // namespace tb
