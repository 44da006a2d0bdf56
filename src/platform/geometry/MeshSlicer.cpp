#include "platform/geometry/MeshSlicer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/geometry/CapTriangulator.h"
#include "platform/geometry/FlatMap.h"

namespace tb {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

uint64_t pairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}
uint64_t directedKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }
uint64_t reversed(uint64_t key) { return (key << 32) | (key >> 32); }

// A position compared bit for bit (with -0 read as 0).
struct PosKey {
    float x, y, z;
    static PosKey of(vec3 p) { return {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}; }
    bool operator==(const PosKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PosKeyHash {
    uint64_t operator()(const PosKey& k) const {
        uint32_t b[3];
        std::memcpy(b, &k, sizeof(b));
        uint64_t h = (uint64_t(b[0]) << 32 | b[1]) * 0x9E3779B97F4A7C15ull;
        return (h ^ (h >> 29) ^ b[2]) * 0xBF58476D1CE4E5B9ull;
    }
};

// Lexicographic order, so both copies of a split edge are walked from the same end.
bool before(vec3 a, vec3 b) { return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z; }

// The box around points, read as a flat run of floats: six vectors a step, so each lane
// always holds the same axis (6 * lanes is a multiple of 3) and six minima and maxima run side
// by side. About ten times faster than point by point, which a miss test is made of.
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

template <class V>
[[gnu::always_inline]] inline void scanBox(const float* f, size_t n, vec3& lo, vec3& hi) {
    constexpr size_t kLanes = sizeof(V) / sizeof(float), kRun = 6 * kLanes;
    lo = hi = vec3(f[0], f[1], f[2]);
    size_t i = 0;
    if (n >= kRun) {
        V vlo[6], vhi[6];
        for (size_t j = 0; j < 6; ++j) {
            std::memcpy(&vlo[j], f + j * kLanes, sizeof(V));
            vhi[j] = vlo[j];
        }
        for (; i + kRun <= n; i += kRun)
            for (size_t j = 0; j < 6; ++j) {
                V v;
                std::memcpy(&v, f + i + j * kLanes, sizeof(V));
                vlo[j] = v < vlo[j] ? v : vlo[j];
                vhi[j] = v > vhi[j] ? v : vhi[j];
            }
        for (size_t j = 0; j < 6; ++j)
            for (size_t k = 0; k < kLanes; ++k) {
                int axis = int((j * kLanes + k) % 3);
                lo[axis] = std::min(lo[axis], vlo[j][k]);
                hi[axis] = std::max(hi[axis], vhi[j][k]);
            }
    }
    for (; i < n; ++i) {
        lo[int(i % 3)] = std::min(lo[int(i % 3)], f[i]);
        hi[int(i % 3)] = std::max(hi[int(i % 3)], f[i]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void scanBoxAvx2(const float* f, size_t n, vec3& lo, vec3& hi) {
    scanBox<Float8>(f, n, lo, hi);
}
#endif

Bounds boundsOf(const std::vector<vec3>& points) {
    static_assert(sizeof(vec3) == 3 * sizeof(float));
    const float* f = &points[0].x;
    const size_t n = points.size() * 3;
    vec3 lo, hi;
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        scanBoxAvx2(f, n, lo, hi);
    else
#endif
        scanBox<Float4>(f, n, lo, hi);
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// One side's triangles as they are made, over "work" vertices: source vertices first, then
// the vertices made on cut edges.
struct Side {
    std::vector<std::vector<uint32_t>> tris;  // by source submesh, indices of part vertices
    std::vector<uint32_t> order;              // work vertex of each part vertex
    std::vector<uint32_t> remap;              // part vertex of each work vertex, or kNone
    std::vector<uint64_t> planeEdges;         // directed edges in the plane, between weld ids
};

// Everything a cut works in, kept from cut to cut on each thread: after the first cut of a
// mesh, cutting it again allocates only the two parts' own arrays.
struct Scratch {
    std::vector<float> dist;
    std::vector<int8_t> side;
    FlatMap<uint64_t, IntegerHash> cutByEdge;  // source edge -> work vertex
    FlatMap<PosKey, PosKeyHash> weldByPos;     // position in the plane -> weld id
    std::vector<vec3> weldPos;
    std::vector<vec3> cutPos, cutNrm;
    std::vector<vec2> cutUv;
    std::vector<uint32_t> cutWeld;
    Side up, down;
    FlatMap<uint64_t, IntegerHash> edgeCount;
    CapTriangulator::Edges capEdges;
    std::vector<uint32_t> capLocal;  // weld id -> cap point
    std::vector<uint32_t> capTris;
    CapTriangulator cap{kUp};
};

thread_local Scratch t_scratch;

class Slicer {
  public:
    Slicer(const Mesh& mesh, Scratch& s, vec3 point, vec3 normal, float eps)
        : in_(mesh), s_(s), n_(glm::normalize(normal)), count_(uint32_t(mesh.positions.size())) {
        hasNormals_ = mesh.normals.size() == count_;
        hasUvs_ = mesh.uvs.size() == count_;
        planeOffset_ = glm::dot(n_, point);

        // Signed distances, snapped: a vertex within eps of the plane counts as on it (and is
        // moved onto it when used), so it splits nothing and leaves no sliver.
        s.dist.resize(count_);
        s.side.resize(count_);
        bool above = false, below = false;
        for (uint32_t i = 0; i < count_; ++i) {
            float d = glm::dot(n_, mesh.positions[i] - point);
            s.dist[i] = d;
            int8_t side = d > eps ? 1 : d < -eps ? -1 : 0;
            s.side[i] = side;
            above |= side > 0;
            below |= side < 0;
        }
        cuts_ = above && below;
    }

    bool cuts() const { return cuts_; }

    // Nothing when every triangle fell on one side (the only vertices across were unused ones).
    std::optional<SliceResult> run() {
        const size_t subs = in_.submeshes.size();
        for (Side* side : {&s_.up, &s_.down}) {
            if (side->tris.size() < subs) side->tris.resize(subs);
            for (auto& t : side->tris) t.clear();
            side->order.clear();
            side->remap.assign(count_, kNone);
            side->planeEdges.clear();
        }
        s_.cutByEdge.clear();
        s_.weldByPos.clear();
        s_.weldPos.clear();
        s_.cutPos.clear();
        s_.cutNrm.clear();
        s_.cutUv.clear();
        s_.cutWeld.clear();

        const int8_t* side = s_.side.data();
        bool anyUp = false, anyDown = false;
        for (size_t sub = 0; sub < subs; ++sub) {
            const auto& idx = in_.submeshes[sub];
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
                if (a >= count_ || b >= count_ || c >= count_)
                    continue;  // damaged index: skip the triangle rather than read out of bounds
                int sa = side[a], sb = side[b], sc = side[c];
                if (sa > 0 && sb > 0 && sc > 0) {
                    emit(s_.up, sub, a, b, c);
                    anyUp = true;
                } else if (sa < 0 && sb < 0 && sc < 0) {
                    emit(s_.down, sub, a, b, c);
                    anyDown = true;
                } else {
                    uint32_t v[3] = {a, b, c};
                    int sides[3] = {sa, sb, sc};
                    splitTriangle(sub, v, sides, anyUp, anyDown);
                }
            }
        }
        if (!anyUp || !anyDown) return std::nullopt;
        SliceResult r;
        r.upper = build(s_.up, -n_);
        r.lower = build(s_.down, n_);
        return r;
    }

  private:
    bool onPlane(uint32_t w) const { return w >= count_ || s_.side[w] == 0; }
    vec3 posOf(uint32_t w) const {
        if (w >= count_) return s_.cutPos[w - count_];
        vec3 p = in_.positions[w];
        return s_.side[w] == 0 ? p - s_.dist[w] * n_ : p;
    }
    uint32_t weldAt(vec3 p) {
        auto [id, fresh] = s_.weldByPos.tryEmplace(PosKey::of(p), uint32_t(s_.weldPos.size()));
        if (fresh) s_.weldPos.push_back(p);
        return id;
    }
    // Vertices in the plane are welded by exact position: split vertices (hard edges, texture
    // seams) share one weld id, so the caps' outlines close across them.
    uint32_t weldOf(uint32_t w) { return w >= count_ ? s_.cutWeld[w - count_] : weldAt(posOf(w)); }

    uint32_t partVertex(Side& side, uint32_t w) {
        uint32_t& r = side.remap[w];
        if (r == kNone) {
            r = uint32_t(side.order.size());
            side.order.push_back(w);
        }
        return r;
    }

    void emit(Side& side, size_t sub, uint32_t a, uint32_t b, uint32_t c) {
        auto& out = side.tris[sub];
        uint32_t ra = partVertex(side, a), rb = partVertex(side, b), rc = partVertex(side, c);
        out.insert(out.end(), {ra, rb, rc});
    }

    // A triangle touching the plane: its edges in the plane bound the cap of its side.
    void emitTouching(Side& side, size_t sub, uint32_t a, uint32_t b, uint32_t c) {
        emit(side, sub, a, b, c);
        const uint32_t v[3] = {a, b, c};
        const bool on[3] = {onPlane(a), onPlane(b), onPlane(c)};
        for (int e = 0; e < 3; ++e) {
            int f = (e + 1) % 3;
            if (!on[e] || !on[f]) continue;
            uint32_t wa = weldOf(v[e]), wb = weldOf(v[f]);
            if (wa != wb) side.planeEdges.push_back(directedKey(wa, wb));
        }
    }

    // The vertex where the edge between source vertices i and j (on opposite sides) meets the plane.
    uint32_t cutVertex(uint32_t i, uint32_t j) {
        auto [slot, fresh] = s_.cutByEdge.tryEmplace(pairKey(i, j), 0);
        if (!fresh) return slot;
        const auto& pos = in_.positions;
        const float* dist = s_.dist.data();
        // The position is worked out from the same end for every copy of the edge, so
        // triangles on both sides of a seam get the bit-identical point.
        uint32_t a = i, b = j;
        if (before(pos[j], pos[i])) std::swap(a, b);
        float t = dist[a] / (dist[a] - dist[b]);
        vec3 p = pos[a] + t * (pos[b] - pos[a]);
        p -= (glm::dot(n_, p) - planeOffset_) * n_;
        slot = count_ + uint32_t(s_.cutPos.size());

        float s = dist[i] / (dist[i] - dist[j]);
        s_.cutPos.push_back(p);
        s_.cutWeld.push_back(weldAt(p));
        if (hasNormals_) {
            vec3 nn = in_.normals[i] + s * (in_.normals[j] - in_.normals[i]);
            float len = glm::length(nn);
            s_.cutNrm.push_back(len > 1e-12f ? nn / len : in_.normals[i]);
        }
        if (hasUvs_) s_.cutUv.push_back(in_.uvs[i] + s * (in_.uvs[j] - in_.uvs[i]));
        s_.up.remap.push_back(kNone);
        s_.down.remap.push_back(kNone);
        return count_ + uint32_t(s_.cutPos.size() - 1);
    }

    Side& sideOf(int s) { return s > 0 ? s_.up : s_.down; }

    void splitTriangle(size_t sub, const uint32_t v[3], const int s[3], bool& anyUp, bool& anyDown) {
        bool hasUp = s[0] > 0 || s[1] > 0 || s[2] > 0;
        bool hasDown = s[0] < 0 || s[1] < 0 || s[2] < 0;
        if (!hasUp && !hasDown) {
            // Lies in the plane: it belongs to the part it faces away from.
            vec3 f = glm::cross(posOf(v[1]) - posOf(v[0]), posOf(v[2]) - posOf(v[0]));
            float d = glm::dot(f, n_);
            if (d > 0) emitTouching(s_.down, sub, v[0], v[1], v[2]), anyDown = true;
            if (d < 0) emitTouching(s_.up, sub, v[0], v[1], v[2]), anyUp = true;
            return;
        }
        anyUp |= hasUp;
        anyDown |= hasDown;
        if (!hasDown) return emitTouching(s_.up, sub, v[0], v[1], v[2]);
        if (!hasUp) return emitTouching(s_.down, sub, v[0], v[1], v[2]);

        // One vertex on the plane, the others on opposite sides: split through it.
        for (int k = 0; k < 3; ++k)
            if (s[k] == 0) {
                uint32_t z = v[k], a = v[(k + 1) % 3], b = v[(k + 2) % 3];
                uint32_t c = cutVertex(a, b);
                emitTouching(sideOf(s[(k + 1) % 3]), sub, z, a, c);
                emitTouching(sideOf(s[(k + 2) % 3]), sub, z, c, b);
                return;
            }
        // No vertex on the plane: one vertex alone on its side.
        for (int k = 0; k < 3; ++k) {
            int a = (k + 1) % 3, b = (k + 2) % 3;
            if (s[a] == s[b]) {
                uint32_t l = v[k], va = v[a], vb = v[b];
                uint32_t ca = cutVertex(l, va), cb = cutVertex(l, vb);
                emitTouching(sideOf(s[k]), sub, l, ca, cb);
                Side& other = sideOf(s[a]);
                emit(other, sub, ca, va, vb);
                emitTouching(other, sub, ca, vb, cb);
                return;
            }
        }
    }

    // The part's arrays are sized exactly before they are filled: one allocation each.
    Mesh build(Side& side, vec3 capNormal) {
        const size_t capPoints = addCap(side, capNormal);
        Mesh out;
        const size_t subs = in_.submeshes.size();
        out.submeshes.resize(subs + 1);
        for (size_t s = 0; s < subs; ++s) out.submeshes[s].assign(side.tris[s].begin(), side.tris[s].end());
        const size_t total = side.order.size() + capPoints;
        out.positions.reserve(total);
        for (uint32_t w : side.order) out.positions.push_back(posOf(w));
        if (hasNormals_) {
            out.normals.reserve(total);
            for (uint32_t w : side.order)
                out.normals.push_back(w < count_ ? in_.normals[w] : s_.cutNrm[w - count_]);
        }
        if (hasUvs_) {
            out.uvs.reserve(total);
            for (uint32_t w : side.order) out.uvs.push_back(w < count_ ? in_.uvs[w] : s_.cutUv[w - count_]);
        }
        if (capPoints == 0) return out;
        const CapTriangulator& cap = s_.cap;
        for (size_t i = 0; i < capPoints; ++i) {
            out.positions.push_back(cap.point(i));
            if (hasNormals_) out.normals.push_back(capNormal);
            if (hasUvs_) out.uvs.push_back(cap.planar(i));
        }
        const uint32_t base = uint32_t(side.order.size());
        auto& capSub = out.submeshes.back();
        capSub.reserve(s_.capTris.size());
        for (uint32_t i : s_.capTris) capSub.push_back(base + i);
        return out;
    }

    // Triangulates the part's cap into the scratch: the edges in the plane that only one of
    // its triangles uses form loops around the cut; those loops, reversed, bound the cap faces.
    // Returns the number of cap points (none when nothing is open).
    size_t addCap(const Side& side, vec3 capNormal) {
        constexpr uint32_t kDone = 1u << 31;  // flag on a count whose edge was handled
        auto& counts = s_.edgeCount;
        counts.clear(side.planeEdges.size());
        for (uint64_t e : side.planeEdges) ++counts.tryEmplace(e, 0).first;
        auto& capEdges = s_.capEdges;
        capEdges.clear();
        for (uint64_t e : side.planeEdges) {
            uint32_t& count = *counts.find(e);
            if (count & kDone) continue;
            const uint32_t* rev = counts.find(reversed(e));
            int open = int(count) - (rev ? int(*rev & ~kDone) : 0);
            count |= kDone;
            uint32_t a = uint32_t(e >> 32), b = uint32_t(e & 0xffffffffu);
            for (int k = 0; k < open; ++k) capEdges.emplace_back(b, a);
        }
        if (capEdges.empty()) return 0;

        CapTriangulator& cap = s_.cap;
        cap.reset(capNormal);
        s_.capLocal.assign(s_.weldPos.size(), kNone);
        for (auto& [a, b] : capEdges)
            for (uint32_t* id : {&a, &b}) {
                uint32_t& local = s_.capLocal[*id];
                if (local == kNone) local = cap.addPoint(s_.weldPos[*id]);
                *id = local;
            }
        cap.triangulate(capEdges, s_.capTris);
        return cap.pointCount();
    }

    const Mesh& in_;
    Scratch& s_;
    vec3 n_;
    uint32_t count_;
    float planeOffset_ = 0;
    bool hasNormals_ = false, hasUvs_ = false;
    bool cuts_ = false;
};

}  // namespace

std::optional<SliceResult> MeshSlicer::slice(const Mesh& mesh, vec3 point, vec3 normal) {
    if (mesh.positions.empty() || !(glm::length(normal) > 1e-12f)) return std::nullopt;
    const Bounds box = boundsOf(mesh.positions);
    const float size = std::max({box.extents.x, box.extents.y, box.extents.z});
    const float eps = std::max(size * MeshSlicer::kOnPlaneTolerance, 1e-7f);

    // The box's distance range from the plane bounds every vertex's: a box wholly on one side,
    // by more than eps and rounding, is a miss without looking at the vertices.
    const vec3 n = glm::normalize(normal);
    const float centre = glm::dot(n, box.center - point);
    const float reach = glm::dot(glm::abs(n), box.extents);
    const float slack = eps + 1e-6f * (std::fabs(centre) + reach);
    if (centre - reach > slack || centre + reach < -slack) return std::nullopt;

    Slicer s(mesh, t_scratch, point, normal, eps);
    if (!s.cuts()) return std::nullopt;
    return s.run();
}

std::optional<SliceResult> MeshSlicer::slice(const Mesh& mesh, const glm::mat4& localToWorld, vec3 worldPoint,
                                             vec3 worldNormal) {
    float det = glm::determinant(glm::mat3(localToWorld));
    if (!(std::fabs(det) > 1e-12f)) return std::nullopt;
    vec3 point = vec3(glm::inverse(localToWorld) * vec4(worldPoint, 1));
    // A plane's normal maps to object space by the transpose: n . (M x) = (M^T n) . x.
    vec3 normal = glm::transpose(glm::mat3(localToWorld)) * worldNormal;
    return slice(mesh, point, normal);
}

}  // namespace tb
