/*
 * Turns the registered shape, size and segments into a mesh and hands it to the object's
 * MeshFilter. Creation runs apply, which calls build and wraps the result in a new shared Mesh.
 * The fields keep no link to that mesh, so a later change shows only once apply runs again.
 */
#include "platform/geometry/PrimitiveMesh.h"

#include <memory>

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/geometry/Primitives.h"

TB_ENUM(tb::PrimitiveShape, {"Box", tb::PrimitiveShape::Box}, {"Plane", tb::PrimitiveShape::Plane},
        {"Quad", tb::PrimitiveShape::Quad}, {"Sphere", tb::PrimitiveShape::Sphere},
        {"Capsule", tb::PrimitiveShape::Capsule}, {"Cylinder", tb::PrimitiveShape::Cylinder},
        {"Ramp", tb::PrimitiveShape::Ramp})

namespace tb {

TB_REGISTER(PrimitiveMesh) {
    t.field("shape", &PrimitiveMesh::shape);
    t.field("size", &PrimitiveMesh::size);
    t.field("segments", &PrimitiveMesh::segments);
    t.method("Apply", &PrimitiveMesh::apply);
}

Mesh PrimitiveMesh::build() const {
    // Three sides are the fewest that enclose a volume. The ring counts below derive from this
    // number: 24 segments give a sphere 12 rings and a capsule 6 per hemisphere, while 3 segments
    // give 2 and 1.
    int seg = std::max(segments, 3);
    const vec3 size = glm::abs(this->size);  // a negative size would turn the shape inside out
    switch (shape) {
        case PrimitiveShape::Box:
            return primitives::box(size);
        case PrimitiveShape::Plane:
            return primitives::plane({size.x, size.z});
        case PrimitiveShape::Quad:
            return primitives::quad({size.x, size.y});
        case PrimitiveShape::Sphere:
            return primitives::scaled(primitives::sphere(0.5f, seg, std::max(seg / 2, 2)), size);
        case PrimitiveShape::Capsule: {
            // A size of {2, 1, 1} gives radius 1, and as a capsule is at least as tall as its
            // diameter, the result is 2 tall rather than 1.
            float r = 0.5f * std::max(size.x, size.z);
            return primitives::capsule(r, size.y, seg, std::max(seg / 4, 1));
        }
        case PrimitiveShape::Cylinder:
            return primitives::scaled(primitives::cylinder(0.5f, 1, seg), size);
        case PrimitiveShape::Ramp:
            return primitives::ramp(size);
    }
    // Reached only when shape holds a value outside the enumerators.
    return primitives::box(size);
}

void PrimitiveMesh::apply() {
    auto* filter = gameObject().getComponent<MeshFilter>();
    if (!filter) filter = gameObject().addComponent<MeshFilter>();
    filter->setMesh(std::make_shared<Mesh>(build()));
}

}  // namespace tb
