#pragma once
// A box volume in the object's local frame.
#include "platform/physics/Collider.h"

namespace tb {

class BoxCollider : public Collider {
  public:
    vec3 center{0};  // local offset, metres before scale
    vec3 size{1};    // local edge lengths, metres before scale

    // Fits the box to the mesh's local bounds.
    void fitToMesh(const Mesh& mesh);

    ColliderShape shapeKind() const override { return ColliderShape::Box; }
    Bounds bounds() const override;
};

}  // namespace tb
