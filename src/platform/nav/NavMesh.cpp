/*
 * Answers point and path queries on a baked mesh through Detour. A path query snaps both ends to
 * polygons, searches the corridor of polygons between them, then pulls it tight into corners,
 * whose spacing pathLength sums. Path queries write to shared scratch buffers, so two on one mesh
 * must not overlap.
 */
#include "platform/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

namespace tb {

// path_ stores uint32_t but Detour fills it as dtPolyRef, so the sizes must match.
static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "polygon references are 32-bit");

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::polygonCount() const {
    const dtNavMesh& m = *mesh_;
    int n = 0;
    // Slots without a header hold no tile. Detour counts off-mesh connections as polygons, hence
    // the subtraction.
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header)
            n += t->header->polyCount - t->header->offMeshConCount;
    return n;
}

std::optional<vec3> NavMesh::nearestPoint(vec3 p, vec3 halfExtents) const {
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    vec3 out = p;
    // Finding no polygon in the box still counts as success, with ref left 0.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &halfExtents.x, &filter, &ref, &out.x)) || !ref)
        return std::nullopt;
    return out;
}

bool NavMesh::straightPath(vec3 a, vec3 b, std::vector<vec3>& corners, vec3 halfExtents) const {
    corners.clear();
    dtQueryFilter filter;
    dtPolyRef startRef = 0, endRef = 0;
    vec3 start, end;
    if (dtStatusFailed(query_->findNearestPoly(&a.x, &halfExtents.x, &filter, &startRef, &start.x)) ||
        !startRef)
        return false;
    if (dtStatusFailed(query_->findNearestPoly(&b.x, &halfExtents.x, &filter, &endRef, &end.x)) || !endRef)
        return false;
    int npolys = 0;
    // An unreachable goal still succeeds with a partial path, so the last polygon must be the
    // goal's.
    if (dtStatusFailed(query_->findPath(startRef, endRef, &start.x, &end.x, &filter, path_.data(), &npolys,
                                        kMaxPathPolys)) ||
        npolys == 0 || path_[npolys - 1] != endRef)
        return false;
    int ncorners = 0;
    if (dtStatusFailed(query_->findStraightPath(&start.x, &end.x, path_.data(), npolys, straight_.data(),
                                                nullptr, nullptr, &ncorners, kMaxPathPolys)) ||
        ncorners == 0)
        return false;
    for (int i = 0; i < ncorners; ++i)
        corners.emplace_back(straight_[i * 3], straight_[i * 3 + 1], straight_[i * 3 + 2]);
    return true;
}

std::optional<float> NavMesh::pathLength(vec3 a, vec3 b, vec3 halfExtents) const {
    std::vector<vec3>& corners = cornerScratch_;
    if (!straightPath(a, b, corners, halfExtents)) return std::nullopt;
    float len = 0;
    // The first pass adds zero: corners at x = 0, 3, 5 give 0 + 3 + 2 = 5.
    vec3 prev = corners.front();  // the start point itself
    for (vec3 c : corners) {
        len += glm::distance(prev, c);
        prev = c;
    }
    return len;
}

}  // namespace tb
