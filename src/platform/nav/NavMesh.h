#pragma once
// A baked navigation mesh and the query object that searches it. Owns the Detour data.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavBakeSettings.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace tb {

class NavMesh {
  public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavBakeSettings& settings() const { return settings_; }
    // The mesh lies about this far above the ground it was baked from (metres).
    float surfaceOffset() const { return settings_.cellHeight; }
    vec3 boundsMin() const { return boundsMin_; }
    vec3 boundsMax() const { return boundsMax_; }
    int polygonCount() const;
    // Jump links attached to the mesh at both ends (index as given to the bake).
    int jumpLinkCount() const { return int(std::count(linkAttached_.begin(), linkAttached_.end(), true)); }
    bool jumpLinkAttached(size_t link) const { return link < linkAttached_.size() && linkAttached_[link]; }

    // Nearest point on the mesh within halfExtents (metres, per axis) of p.
    std::optional<vec3> nearestPoint(vec3 p, vec3 halfExtents) const;
    // Length in metres of the shortest path between the mesh points nearest a and b; nothing
    // when either is off the mesh or b cannot be reached from a.
    std::optional<float> pathLength(vec3 a, vec3 b, vec3 halfExtents = vec3(1, 2, 1)) const;
    // The corners of the shortest path between the mesh points nearest a and b, b's point last,
    // into `corners` (cleared first; allocates nothing once it has the capacity). False when
    // either is off the mesh or b cannot be reached from a.
    bool straightPath(vec3 a, vec3 b, std::vector<vec3>& corners, vec3 halfExtents = vec3(1, 2, 1)) const;

    dtNavMesh* detour() const { return mesh_; }
    dtNavMeshQuery* query() const { return query_; }

  private:
    friend class NavMeshBuilder;
    NavMesh() = default;

    static constexpr int kMaxPathPolys = 256;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    NavBakeSettings settings_;
    vec3 boundsMin_{0}, boundsMax_{0};
    std::vector<bool> linkAttached_;
    mutable std::array<uint32_t, kMaxPathPolys> path_{};  // scratch for pathLength
    mutable std::array<float, kMaxPathPolys * 3> straight_{};
    mutable std::vector<vec3> cornerScratch_;  // pathLength's corners
};

}  // namespace tb
