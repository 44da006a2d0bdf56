#pragma once
// Gives the object's MeshFilter a primitive mesh of a chosen shape and size when created, so scene
// data can ask for shapes other than the unit built-ins: {"type": "PrimitiveMesh", "shape": "Box", "size":
// [4, 1, 4]}.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/geometry/Mesh.h"

namespace tb {

enum class PrimitiveShape { Box, Plane, Quad, Sphere, Capsule, Cylinder, Ramp };

class PrimitiveMesh : public Component {
  public:
    PrimitiveShape shape = PrimitiveShape::Box;
    // Bounding size in metres. Plane uses x and z, Quad x and y; a capsule takes its radius
    // from the larger of x and z and its total height from y.
    vec3 size{1, 1, 1};
    int segments = 24;  // divisions around the axis of round shapes

    // The mesh these settings describe.
    Mesh build() const;
    // Fills the MeshFilter of this object (adding one when there is none).
    void apply();

    void onCreate() override { apply(); }
};

}  // namespace tb
