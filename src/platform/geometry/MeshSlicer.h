#pragma once
// Cuts a closed triangle mesh by a plane into two closed meshes. Each part keeps the source
// submeshes in order and gains one last submesh of cap faces that close the cut; the caller draws
// that submesh with its cut material. Works for concave meshes: a cut may leave several cap
// regions, and caps with holes (a tunnel through the cut) are triangulated around the holes.
// A plane clear of the mesh's bounding box is turned down before any vertex is classified, and
// each thread keeps the slicer's working storage: once it has grown, a cut allocates only the
// parts' own arrays.
#include <optional>

#include "platform/geometry/Mesh.h"

namespace tb {

struct SliceResult {
    Mesh upper;  // the part on the side the plane normal points to
    Mesh lower;  // the other part
};

class MeshSlicer {
  public:
    // Plane through `point` with normal `normal` (any length), both in the mesh's object space.
    // Nothing when the plane leaves the whole mesh on one side, including when it only touches
    // a vertex, an edge or a face.
    static std::optional<SliceResult> slice(const Mesh& mesh, vec3 point, vec3 normal);

    // Plane given in world space for a mesh placed in the world by `localToWorld`; the parts
    // stay in object space. Nothing also for a matrix that cannot be inverted.
    static std::optional<SliceResult> slice(const Mesh& mesh, const glm::mat4& localToWorld, vec3 worldPoint,
                                            vec3 worldNormal);

    // Vertices closer to the plane than this fraction of the mesh size count as on it.
    static constexpr float kOnPlaneTolerance = 1e-5f;
};

}  // namespace tb
