#pragma once
// The triangle mesh of the MeshFilter on the same object, for static level geometry.
// On a rigid body (or with `convex`) the mesh's convex hull is used instead, since moving
// bodies cannot carry concave shapes.
#include <memory>

#include "platform/physics/Collider.h"

namespace tb {

class MeshCollider : public Collider {
  public:
    bool convex = false;

    // The mesh in use: the sibling MeshFilter's, or nullptr when there is none.
    std::shared_ptr<Mesh> sharedMesh() const;

    ColliderShape shapeKind() const override { return ColliderShape::Mesh; }
    Bounds bounds() const override;
};

}  // namespace tb
