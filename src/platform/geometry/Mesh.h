#pragma once
// A triangle mesh in object space: vertex arrays and one triangle index list per material.
#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <vector>

#include "platform/core/Math.h"

namespace tb {

// Axis-aligned box.
struct Bounds {
    vec3 center{0};
    vec3 extents{0};  // half size
    vec3 min() const { return center - extents; }
    vec3 max() const { return center + extents; }
    vec3 size() const { return extents * 2.0f; }
    bool contains(vec3 p) const { return glm::all(glm::lessThanEqual(glm::abs(p - center), extents)); }
    vec3 closestPoint(vec3 p) const { return glm::clamp(p, min(), max()); }
    void encapsulate(vec3 p) {
        vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
};

struct Mesh {
    std::vector<vec3> positions;
    std::vector<vec3> normals;                     // empty, or one per position
    std::vector<vec2> uvs;                         // empty, or one per position
    // Skinning (model meshes with a skin; empty otherwise): up to four joints of the model's
    // skeleton per vertex and their weights, which add up to one. Unused slots weigh zero.
    std::vector<glm::u16vec4> joints;  // empty, or one per position
    std::vector<vec4> weights;         // empty, or one per position
    // Display (sRGB) colour per vertex: a skinned mesh carries its materials' colours here, so the
    // whole body is drawn in one call. Empty, or one per position.
    std::vector<vec4> colors;
    bool skinned() const { return !weights.empty() && weights.size() == positions.size(); }
    std::vector<std::vector<uint32_t>> submeshes;  // triangles (3 indices each), one list per material

    size_t triangleCount() const {
        size_t n = 0;
        for (auto& s : submeshes) n += s.size() / 3;
        return n;
    }
    Bounds bounds() const {
        if (positions.empty()) return {};
        Bounds b{positions[0], vec3(0)};
        for (auto& p : positions) b.encapsulate(p);
        return b;
    }
};

}  // namespace tb
