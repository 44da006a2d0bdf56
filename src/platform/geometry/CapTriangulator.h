#pragma once
// Triangulates flat regions given by their boundary edges: the cap faces of a cut. Works in the
// plane's own 2D frame; outer boundaries run counter-clockwise around the facing normal, holes
// clockwise. Holes are joined to their outer boundary by a bridge, the joined polygon is cut
// into triangles ear by ear, and slivers left along collinear runs are flipped away.
// A triangulator can be reset and reused; it then allocates nothing once its working storage
// has grown to the largest region seen.
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace tb {

class CapTriangulator {
  public:
    using Edges = std::vector<std::pair<uint32_t, uint32_t>>;

    // The triangles made face `normal`.
    explicit CapTriangulator(vec3 normal);
    ~CapTriangulator();
    CapTriangulator(CapTriangulator&&) noexcept;
    CapTriangulator& operator=(CapTriangulator&&) noexcept;

    // Drops the points and starts a region facing `normal`.
    void reset(vec3 normal);

    uint32_t addPoint(vec3 p);
    size_t pointCount() const { return points_.size(); }
    vec3 point(size_t i) const { return points_[i]; }
    // The point in the plane's 2D frame (metres), used as its texture coordinate.
    vec2 planar(size_t i) const { return vec2(planar_[i]); }

    // Directed boundary edges between added points, chained into loops. Returns triangles
    // (3 point indices each) wound counter-clockwise around the normal. Loops that do not close
    // and loops of no area are left out.
    std::vector<uint32_t> triangulate(const Edges& edges) const;
    // The same into `out`, which is emptied first.
    void triangulate(const Edges& edges, std::vector<uint32_t>& out) const;

    // The closed loops the edges form, each a list of point indices.
    std::vector<std::vector<uint32_t>> loops(const Edges& edges) const;

  private:
    struct Work;
    // Chains the edges into the work storage's loops.
    void findLoops(const Edges& edges) const;

    vec3 e1_, e2_;  // in-plane axes, e1 x e2 = normal
    std::vector<vec3> points_;
    std::vector<glm::dvec2> planar_;
    std::unique_ptr<Work> work_;  // scratch of the const queries, kept between them
};

}  // namespace tb
