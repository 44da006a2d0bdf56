/*
 * Turns triangles and jump links into a NavMesh ready for queries. After the input is checked,
 * Recast voxelizes the triangles, filters and erodes the walkable surface, splits it into regions
 * and traces those into polygons with height detail. Detour then packs the result and the links
 * into a single tile. Each stage reads the output of earlier ones, so their order is fixed, and a
 * stage that fails ends the bake with a message. Links that miss the mesh only cause warnings.
 */
#include "platform/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "platform/nav/NavAreas.h"

namespace tb {

namespace {

static_assert(sizeof(vec3) == 3 * sizeof(float), "vertices are handed to Recast as packed floats");

// Keeps Recast's last error so a failed step can say why.
class BakeContext : public rcContext {
  public:
    // Logging must be on, since rcContext does not call doLog otherwise and lastError would stay
    // empty. Timers are not needed.
    BakeContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // A later error replaces an earlier one. The length is clamped because a negative int
        // would turn into a huge size_t.
        if (category == RC_LOG_ERROR) lastError.assign(msg, size_t(std::max(len, 0)));
    }
};

// Recast objects must go back through their own free functions rather than delete. With these
// deleters each early return in bake releases what was built so far.
struct HeightfieldFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourFree {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

std::string str(vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

NavBakeResult fail(std::string why) {
    NavBakeResult r;
    r.status = NavStatus::failure(std::move(why));
    return r;
}

// Joins the step and Recast's own words, as in "navigation bake failed while building regions:
// ..." with the logged error at the end. Without one the step stands alone.
std::string stepFailed(const char* step, const BakeContext& ctx) {
    std::string s = std::string("navigation bake failed while ") + step;
    if (!ctx.lastError.empty()) s += ": " + ctx.lastError;
    return s;
}

NavStatus checkSettings(const NavBakeSettings& s) {
    auto p = s.problem();
    if (!p) return NavStatus::success();
    return NavStatus::failure(std::string("bake setting ") + p->field + " = " + std::to_string(p->value) +
                              " must be " + p->rule);
}

// Whether the off-mesh polygon of a connection has links at both its start (edge 0) and end (edge 1).
bool attachedAtBothEnds(const dtMeshTile& tile, const dtPoly& poly) {
    // The links form a list chained by index. A connection whose landing point missed the mesh
    // still has its polygon but lacks the link for that side.
    bool start = false, end = false;
    for (unsigned int l = poly.firstLink; l != DT_NULL_LINK; l = tile.links[l].next) {
        if (tile.links[l].edge == 0) start = true;
        if (tile.links[l].edge == 1) end = true;
    }
    return start && end;
}

}  // namespace

NavBakeResult NavMeshBuilder::bake(const std::vector<vec3>& vertices, const std::vector<int>& indices,
                                   const NavBakeSettings& s, const std::vector<JumpLink>& links) {
    if (vertices.empty() || indices.empty()) return fail("nothing to bake: the geometry has no triangles");
    if (indices.size() % 3 != 0)
        return fail("index count " + std::to_string(indices.size()) + " is not a multiple of 3");
    // Recast takes its counts as int, so larger sizes would not survive the casts below.
    if (vertices.size() > size_t(INT32_MAX) || indices.size() / 3 > size_t(INT32_MAX))
        return fail("too much geometry for one bake");
    // Recast does not check indices, and a bad one would read outside the vertex array.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || size_t(indices[i]) >= vertices.size())
            return fail("index " + std::to_string(i) + " is " + std::to_string(indices[i]) +
                        ", outside the " + std::to_string(vertices.size()) + " vertices");
    // One NaN or infinite coordinate would spoil the bounds and with them the grid size.
    for (size_t i = 0; i < vertices.size(); ++i)
        if (!finite(vertices[i])) return fail("vertex " + std::to_string(i) + " is not a finite point");
    // Comes before the cell sizes are used as divisors.
    if (NavStatus st = checkSettings(s); !st) return fail(st.error);
    for (size_t i = 0; i < links.size(); ++i) {
        const JumpLink& l = links[i];
        if (!finite(l.start) || !finite(l.end))
            return fail("jump link " + std::to_string(i) + " has a non-finite end");
        // Written as a negated comparison so that NaN is refused too, and isfinite refuses
        // infinity.
        if (!(l.radius > 0) || !std::isfinite(l.radius))
            return fail("jump link " + std::to_string(i) + " needs a radius above 0");
    }

    const float* verts = &vertices[0].x;
    const int nverts = int(vertices.size());
    const int ntris = int(indices.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding goes to the strict side: height and radius up, climb down. With cells of 0.3 m and
    // a cell height of 0.2 m, a height of 1.9 becomes 10 cells, a climb of 0.5 becomes 2 and a
    // radius of 0.5 becomes 2. Recast needs at least 3 cells of height.
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = 1.3f;  // cells; outline smoothing
    // Square metres become cells: 2 square metres at cellSize 0.3 is 2 / 0.09, cut to 22.
    cfg.minRegionArea = int(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 400;  // cells; small regions are merged into neighbours to keep polygons few
    // Detour accepts at most 6 vertices per polygon, so a larger value would make the packing
    // fail.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;      // metres between height samples
    cfg.detailSampleMaxError = cfg.ch * 1;  // metres of height error allowed
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) cfg.width = cfg.height = 1;
    // Widened before multiplying, since 100000 x 100000 cells would overflow an int. The test
    // comes before the height field is allocated.
    if ((long long)cfg.width * cfg.height > kMaxGridCells)
        return fail("level of " + std::to_string(cfg.bmax[0] - cfg.bmin[0]) + " x " +
                    std::to_string(cfg.bmax[2] - cfg.bmin[2]) + " m needs " + std::to_string(cfg.width) +
                    " x " + std::to_string(cfg.height) + " cells at cellSize " + std::to_string(cfg.cs) +
                    "; raise cellSize");

    BakeContext ctx;
    std::unique_ptr<rcHeightfield, HeightfieldFree> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail(stepFailed("creating the height field", ctx));
    {
        // Triangles start as unwalkable and only those within the slope limit are marked. Steep
        // ones are still rasterized, so they act as walls and block headroom.
        std::vector<unsigned char> areas(size_t(ntris), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, indices.data(), ntris,
                                areas.data());
        if (!rcRasterizeTriangles(&ctx, verts, nverts, indices.data(), areas.data(), ntris, *solid,
                                  cfg.walkableClimb))
            return fail(stepFailed("rasterizing triangles", ctx));
    }
    // The first filter can make spans walkable again, such as curbs and steps, while the next two
    // only take walkability away. Run last, it could reopen ledges or low spaces they had closed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail(stepFailed("compacting the height field", ctx));
    solid.reset();
    // The compact field holds walkable spans only, so zero means that no surface passed the slope,
    // ledge and headroom tests.
    if (chf->spanCount == 0)
        return fail("nothing walkable: no surface is flat enough and has enough headroom");
    // Shrinking the surface by the radius lets path searches treat the agent as a point: wherever
    // its centre may go, its body clears the walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return fail(stepFailed("eroding by the agent radius", ctx));
    // The regions are grown from this distance field, so it has to exist first.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail(stepFailed("building the distance field", ctx));
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail(stepFailed("building regions", ctx));

    std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail(stepFailed("tracing contours", ctx));
    std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return fail(stepFailed("building polygons", ctx));
    std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail(stepFailed("building the detail mesh", ctx));
    // Kept until here because the detail mesh samples its heights from the compact field.
    chf.reset();
    cset.reset();
    if (pmesh->npolys == 0)
        return fail("nothing walkable left once walls are kept " + std::to_string(s.agentRadius) + " m away");

    // Detour's query filter skips polygons whose flags are zero, and Recast leaves them at zero.
    // Without this step the mesh would load but no search would find a polygon.
    for (int i = 0; i < pmesh->npolys; ++i)
        if (pmesh->areas[i] == RC_WALKABLE_AREA) {
            pmesh->areas[i] = kNavAreaGround;
            pmesh->flags[i] = kNavFlagWalk;
        }

    // Six floats per link, start then end: link 2 has its start at index 12 and its end at 15.
    // These arrays must outlive the dtCreateNavMeshData call, which reads them through pointers.
    std::vector<float> conVerts(links.size() * 6);
    std::vector<float> conRad(links.size());
    std::vector<unsigned short> conFlags(links.size(), kNavFlagJump);
    std::vector<unsigned char> conAreas(links.size(), kNavAreaJump);
    std::vector<unsigned char> conDir(links.size());
    std::vector<unsigned int> conId(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        std::memcpy(&conVerts[i * 6], &links[i].start.x, 3 * sizeof(float));
        std::memcpy(&conVerts[i * 6 + 3], &links[i].end.x, 3 * sizeof(float));
        conRad[i] = links[i].radius;
        conDir[i] = links[i].bidirectional ? DT_OFFMESH_CON_BIDIR : 0;
        // The index serves as the user id, which is how a packed connection is matched to its link
        // afterwards.
        conId[i] = unsigned(i);
    }

    // Zeroing leaves the tile coordinates and layer at 0, which suits a mesh of one tile.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.offMeshConVerts = conVerts.data();
    params.offMeshConRad = conRad.data();
    params.offMeshConFlags = conFlags.data();
    params.offMeshConAreas = conAreas.data();
    params.offMeshConDir = conDir.data();
    params.offMeshConUserID = conId.data();
    params.offMeshConCount = int(links.size());
    // These three are in metres, unlike the values in cfg, which are counted in cells.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    // The polygon vertices are stored as cell counts from this corner, so the bounds must come
    // from the polygon mesh itself.
    std::memcpy(params.bmin, pmesh->bmin, sizeof params.bmin);
    std::memcpy(params.bmax, pmesh->bmax, sizeof params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return fail("navigation bake failed while packing the mesh (" + std::to_string(pmesh->nverts) +
                    " vertices, " + std::to_string(pmesh->npolys) + " polygons: too many for one mesh?)");

    // The constructor is private and open to this class as a friend, which std::make_unique could
    // not use. From here on an early return also frees the Detour objects, through the NavMesh
    // destructor.
    std::unique_ptr<NavMesh> nav(new NavMesh());
    nav->settings_ = s;
    nav->boundsMin_ = vec3(pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]);
    nav->boundsMax_ = vec3(pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]);
    nav->mesh_ = dtAllocNavMesh();
    if (!nav->mesh_) {
        dtFree(data);
        return fail("out of memory for the navigation mesh");
    }
    // With DT_TILE_FREE_DATA the mesh owns `data` once its tile is added; a failed init adds none.
    if (dtStatusFailed(nav->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("navigation bake failed while loading the packed mesh");
    }
    nav->query_ = dtAllocNavMeshQuery();
    // 2048 is the number of search nodes, which limits how much of the mesh one path search can
    // explore.
    if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, 2048)))
        return fail("out of memory for the navigation query");

    NavBakeResult result;
    const dtNavMesh& dm = *nav->mesh_;
    const dtMeshTile* tile = dm.getTile(0);
    // All start as not attached, because Detour leaves out connections whose start lies outside
    // the tile, and those do not turn up in the loop below.
    std::vector<bool> attached(links.size(), false);
    if (tile && tile->header)
        for (int i = 0; i < tile->header->offMeshConCount; ++i) {
            const dtOffMeshConnection& con = tile->offMeshCons[i];
            // Positions in the tile shift when connections are left out, so userId and not i tells
            // which link this is.
            if (con.userId < links.size())
                attached[con.userId] = attachedAtBothEnds(*tile, tile->polys[con.poly]);
        }
    nav->linkAttached_ = attached;
    // An unattached link does not spoil the rest of the mesh, so it is reported with its number
    // and both ends and the bake still succeeds.
    for (size_t i = 0; i < links.size(); ++i)
        if (!attached[i])
            result.warnings.push_back("jump link " + std::to_string(i) + " from " + str(links[i].start) +
                                      " to " + str(links[i].end) +
                                      " does not reach the mesh within its radius at both ends");
    result.mesh = std::move(nav);
    return result;
}

}  // namespace tb
