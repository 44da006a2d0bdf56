#pragma once
// World-space triangles of the level's static collision geometry, for baking navigation:
// every enabled, non-trigger collider on an active object with no rigid body. Mesh colliders
// give their meshes, boxes 12 triangles, spheres and capsules their bounding boxes.
// Triangles wind counter-clockwise seen from outside, so floor normals point up.
#include <vector>

#include "platform/core/Math.h"

namespace tb {

class Engine;

void collectStaticGeometry(Engine& engine, std::vector<vec3>& vertices, std::vector<int>& indices);

}  // namespace tb
