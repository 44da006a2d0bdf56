#pragma once
// The six planes of a view volume, taken from a world-to-clip matrix, and the box tests the
// renderer culls with. A box is kept unless it lies wholly outside one plane, so a box across an
// edge, or one merely near a corner, is kept: culling never drops something that shows.
#include "platform/core/Math.h"
#include "platform/geometry/Mesh.h"

namespace tb {

class Frustum {
  public:
    Frustum() = default;
    // Planes of the clip volume -w <= x, y, z <= w of `worldToClip`, pointing inwards.
    explicit Frustum(const glm::mat4& worldToClip) {
        const glm::mat4& m = worldToClip;
        vec4 row[4];
        for (int i = 0; i < 4; ++i) row[i] = vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
        for (int i = 0; i < 3; ++i) {
            planes_[2 * i] = row[3] + row[i];
            planes_[2 * i + 1] = row[3] - row[i];
        }
    }

    bool intersects(const Bounds& b) const {
        for (const vec4& p : planes_) {
            const vec3 n(p);
            if (glm::dot(n, b.center) + glm::dot(glm::abs(n), b.extents) + p.w < 0) return false;
        }
        return true;
    }

    // The world box around an object-space box under `localToWorld`.
    static Bounds transform(const Bounds& local, const glm::mat4& localToWorld) {
        const glm::mat3 a(localToWorld);
        return {vec3(localToWorld * vec4(local.center, 1)), glm::abs(a[0]) * local.extents.x +
                                                                glm::abs(a[1]) * local.extents.y +
                                                                glm::abs(a[2]) * local.extents.z};
    }

  private:
    vec4 planes_[6]{};
};

}  // namespace tb
