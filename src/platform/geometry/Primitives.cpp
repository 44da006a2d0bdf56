/*
 * Generates vertex and index data for simple solids and flat faces. Flat-sided shapes add separate
 * vertices for each face through Builder, so their edges stay hard, while round shapes describe a
 * half outline that lathe revolves around the y axis into a grid of shared vertices. Both ways
 * leave the triangles in submesh 0. Resizing a finished mesh goes through scaled, which also
 * corrects normals and winding, and builtin picks a shape by name using the default sizes of the
 * declarations.
 */
#include "platform/geometry/Primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tb::primitives {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct Builder {
    Mesh m;
    // tri appends to submesh 0, so it has to exist before the first face is added.
    Builder() { m.submeshes.resize(1); }

    uint32_t vertex(vec3 p, vec3 n, vec2 uv) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back(uv);
        return uint32_t(m.positions.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        auto& s = m.submeshes[0];
        s.insert(s.end(), {a, b, c});
    }
    // Flat face from corners in either order; the winding is fixed to face `n`.
    void quad(vec3 p0, vec3 p1, vec3 p2, vec3 p3, vec3 n) {
        // The corners must run around the outline, so that p0 and p2 are opposite; swapping p1 and
        // p3 then reverses the direction without crossing the edges. A 1 by 1 plane arrives with
        // cross product (0, -1, 0) against a normal of +y, the dot product is -1, and the corners
        // are swapped.
        if (glm::dot(glm::cross(p1 - p0, p2 - p0), n) < 0) std::swap(p1, p3);
        uint32_t a = vertex(p0, n, {0, 0}), b = vertex(p1, n, {1, 0}), c = vertex(p2, n, {1, 1}),
                 d = vertex(p3, n, {0, 1});
        tri(a, b, c);
        tri(a, c, d);
    }
    void triangle(vec3 p0, vec3 p1, vec3 p2, vec3 n) {
        // Exchanging two corners reverses a triangle. Texture coordinates are handed out after the
        // swap, so they follow the final order, not the caller's.
        if (glm::dot(glm::cross(p1 - p0, p2 - p0), n) < 0) std::swap(p1, p2);
        tri(vertex(p0, n, {0, 0}), vertex(p1, n, {1, 0}), vertex(p2, n, {0, 1}));
    }
};

// One point of a profile revolved around the y axis: distance from the axis, height, and the
// profile normal as (outward, up).
struct ProfilePoint {
    float r, y;
    vec2 n;
    float v;  // texture coordinate along the profile
};

// Revolves a profile listed from bottom to top. Consecutive equal points start a hard edge;
// points on the axis become poles.
Mesh lathe(const std::vector<ProfilePoint>& profile, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    // One column more than there are segments: the first and last share a position but need
    // different texture coordinates, u = 0 and u = 1, or the last strip would run the texture
    // backwards.
    std::vector<float> sinT(segments + 1), cosT(segments + 1);
    for (int j = 0; j < segments; ++j) {
        float t = 2 * kPi * float(j) / float(segments);
        sinT[j] = std::sin(t);
        cosT[j] = std::cos(t);
    }
    sinT[segments] = sinT[0];  // the seam repeats the first column exactly, so positions weld
    cosT[segments] = cosT[0];
    const uint32_t cols = uint32_t(segments + 1);
    for (const ProfilePoint& p : profile)
        for (int j = 0; j <= segments; ++j)
            b.vertex({p.r * sinT[j], p.y, p.r * cosT[j]},
                     glm::normalize(vec3(p.n.x * sinT[j], p.n.y, p.n.x * cosT[j])),
                     {float(j) / float(segments), p.v});
    // Joins each profile point to the next with a band of quads. The order of the corners faces
    // outward only because the profile runs from bottom to top.
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const ProfilePoint &lo = profile[k], &hi = profile[k + 1];
        // Points with the same place but different normals only split the shading, so the band
        // between them would have no area. The comparison is exact, so both points must be given
        // identical values.
        if (lo.r == hi.r && lo.y == hi.y) continue;
        for (uint32_t j = 0; j < uint32_t(segments); ++j) {
            // Vertices lie row by row, cols to a row. With 24 segments cols is 25, so k = 1, j = 0
            // gives a = 25, bb = 26 on the lower row and d = 50, c = 51 on the upper.
            uint32_t a = uint32_t(k) * cols + j, bb = a + 1, d = a + cols, c = d + 1;
            // On a pole a whole row collapses to one point, so one triangle of each quad has no
            // area and is left out. This needs a radius of exactly 0, not merely a tiny one.
            if (lo.r != 0) b.tri(a, bb, c);
            if (hi.r != 0) b.tri(a, c, d);
        }
    }
    return b.m;
}

}  // namespace

Mesh box(vec3 size) {
    Builder b;
    vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            vec3 n(0);
            n[axis] = s;
            // Taking the other two axes in cyclic order makes u cross v point along +axis, so quad
            // keeps the corner order for s = 1 and reverses it for s = -1.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            vec3 c[4];
            // The signs of (u, v) run (-, -), (+, -), (+, +), (-, +), which walks around the face
            // as quad requires.
            for (int i = 0; i < 4; ++i) {
                c[i][axis] = s * h[axis];
                c[i][u] = (i == 1 || i == 2 ? 1.0f : -1.0f) * h[u];
                c[i][v] = (i >= 2 ? 1.0f : -1.0f) * h[v];
            }
            b.quad(c[0], c[1], c[2], c[3], n);
        }
    return b.m;
}

Mesh plane(vec2 size) {
    Builder b;
    vec2 h = size * 0.5f;
    b.quad({-h.x, 0, -h.y}, {h.x, 0, -h.y}, {h.x, 0, h.y}, {-h.x, 0, h.y}, kUp);
    return b.m;
}

Mesh quad(vec2 size) {
    Builder b;
    vec2 h = size * 0.5f;
    b.quad({-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0, -1});
    return b.m;
}

Mesh sphere(float radius, int segments, int rings) {
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> profile;
    for (int k = 0; k <= rings; ++k) {
        float phi = kPi * float(k) / float(rings);
        // The sine of a float pi is not exactly 0, so the poles are set by hand; otherwise lathe
        // would not recognise the top one and would emit sliver triangles there.
        float s = (k == 0 || k == rings) ? 0.0f : std::sin(phi), c = std::cos(phi);
        profile.push_back({radius * s, -radius * c, {s, -c}, float(k) / float(rings)});
    }
    return lathe(profile, segments);
}

Mesh capsule(float radius, float height, int segments, int hemisphereRings) {
    hemisphereRings = std::max(hemisphereRings, 1);
    // Radius 0.5 and height 2 leave half = 0.5 and total = 2. With height 0.5 the half length is
    // clamped to 0, the hemispheres meet, and total becomes 1, the diameter.
    float half = std::max(height * 0.5f - radius, 0.0f);  // half length of the straight part
    float total = 2 * (half + radius);
    std::vector<ProfilePoint> profile;
    auto add = [&](float phi, float centreY, bool pole) {
        float s = pole ? 0.0f : std::sin(phi), c = std::cos(phi);
        float y = centreY - radius * c;
        // The texture coordinate follows height, not distance along the outline, so it runs from 0
        // at the bottom pole to 1 at the top across all three parts.
        profile.push_back({radius * s, y, {s, -c}, (y + total * 0.5f) / total});
    };
    // The lower hemisphere covers angles from 0 to a quarter turn, the upper one continues to a
    // half turn. No points are added between them: the band joining the two equators forms the
    // straight wall.
    for (int k = 0; k <= hemisphereRings; ++k)
        add(0.5f * kPi * float(k) / float(hemisphereRings), -half, k == 0);
    for (int k = 0; k <= hemisphereRings; ++k)
        add(0.5f * kPi * (1 + float(k) / float(hemisphereRings)), half, k == hemisphereRings);
    return lathe(profile, segments);
}

Mesh cylinder(float radius, float height, int segments) {
    float h = height * 0.5f;
    // Each rim appears twice, once with the cap's normal and once with the wall's, which gives the
    // hard edge between them.
    return lathe({{0, -h, {0, -1}, 0},
                  {radius, -h, {0, -1}, 0},
                  {radius, -h, {1, 0}, 0},
                  {radius, h, {1, 0}, 1},
                  {radius, h, {0, 1}, 1},
                  {0, h, {0, 1}, 1}},
                 segments);
}

Mesh ramp(vec3 size) {
    Builder b;
    vec3 h = size * 0.5f;
    vec3 fl{-h.x, -h.y, -h.z}, fr{h.x, -h.y, -h.z};  // front bottom edge, where the slope starts
    vec3 bl{-h.x, -h.y, h.z}, br{h.x, -h.y, h.z};    // back bottom edge
    vec3 tl{-h.x, h.y, h.z}, tr{h.x, h.y, h.z};      // back top edge
    b.quad(fl, fr, br, bl, {0, -1, 0});
    b.quad(bl, br, tr, tl, {0, 0, 1});
    // The slope runs along (0, size.y, size.z), and its dot product with (0, size.z, -size.y) is
    // 0, so this is the perpendicular that points up and towards the front.
    b.quad(fl, fr, tr, tl, glm::normalize(vec3(0, size.z, -size.y)));
    b.triangle(fl, bl, tl, {-1, 0, 0});
    b.triangle(fr, br, tr, {1, 0, 0});
    return b.m;
}

Mesh scaled(const Mesh& m, vec3 scale) {
    Mesh out = m;
    for (auto& p : out.positions) p *= scale;
    // Normals transform by the inverse scale; a mirroring scale also flips the winding.
    vec3 inv(scale.x != 0 ? 1 / scale.x : 0, scale.y != 0 ? 1 / scale.y : 0, scale.z != 0 ? 1 / scale.z : 0);
    // Stretching x by 2 turns the normal (0.71, 0.71, 0) into (0.35, 0.71, 0) before normalizing,
    // leaning it away from the stretched axis; multiplying by the scale itself would tilt it the
    // wrong way. A zero scale uses 0 as its inverse to avoid dividing by zero.
    for (auto& n : out.normals) n = normalizedOrZero(n * inv);
    // The product is negative for one or three negative axes. Two negative axes amount to a half
    // turn, which keeps the winding.
    if (scale.x * scale.y * scale.z < 0)
        for (auto& s : out.submeshes)
            for (size_t i = 0; i + 2 < s.size(); i += 3) std::swap(s[i + 1], s[i + 2]);
    return out;
}

std::shared_ptr<Mesh> builtin(const std::string& name) {
    // Names match exactly, case included, and each call builds a new mesh, so callers do not share
    // one.
    if (name == "cube") return std::make_shared<Mesh>(box());
    if (name == "sphere") return std::make_shared<Mesh>(sphere());
    if (name == "capsule") return std::make_shared<Mesh>(capsule());
    if (name == "cylinder") return std::make_shared<Mesh>(cylinder());
    if (name == "plane") return std::make_shared<Mesh>(plane());
    if (name == "quad") return std::make_shared<Mesh>(quad());
    if (name == "ramp") return std::make_shared<Mesh>(ramp());
    return nullptr;
}

}  // namespace tb::primitives
