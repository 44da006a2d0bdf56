#pragma once
// Primitive meshes in object space, centred on the origin, one submesh each. Closed shapes have
// outward normals and counter-clockwise triangles seen from outside (positive signed volume).
#include <memory>
#include <string>

#include "platform/geometry/Mesh.h"

namespace tb::primitives {

// Axis-aligned box of the given size.
Mesh box(vec3 size = vec3(1));
// Flat square in the XZ plane facing +y (one-sided, not closed).
Mesh plane(vec2 size = vec2(1));
// Flat square in the XY plane facing -z (one-sided, not closed).
Mesh quad(vec2 size = vec2(1));
// UV sphere: `segments` around y, `rings` bands from pole to pole; 2 * segments * (rings - 1) triangles.
Mesh sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Capsule along y; `height` is the total height, at least 2 * radius.
Mesh capsule(float radius = 0.5f, float height = 2, int segments = 24, int hemisphereRings = 8);
// Cylinder along y with flat end caps.
Mesh cylinder(float radius = 0.5f, float height = 2, int segments = 24);
// Wedge whose slope rises along +z: bottom face at -y, full-height back face at +z.
Mesh ramp(vec3 size = vec3(1));

// Copy of `m` scaled per axis, normals kept perpendicular to the scaled surface.
Mesh scaled(const Mesh& m, vec3 scale);

// The built-in primitive meshes by name, sized to their conventional unit: "cube" 1 m box,
// "sphere" 1 m across, "capsule" and "cylinder" 1 m across and 2 m tall, "plane" and "quad"
// 1 m squares, "ramp" 1 m wedge. nullptr for an unknown name.
std::shared_ptr<Mesh> builtin(const std::string& name);

}  // namespace tb::primitives
