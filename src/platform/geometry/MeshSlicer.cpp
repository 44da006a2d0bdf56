#include "platform/geometry/MeshSlicer.h"

#include <algorithm>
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

// One side's part as it is made. Its vertices are "work" vertices: source vertices first,
// then the vertices made on cut edges. Source vertices off the plane belong to the part of
// their side from the start, in source order; vertices in the plane and cut vertices join
// both parts as they are used.
struct Side {
    // Indices of part vertices by source submesh, in buffers sized for the worst case (two
    // triangles per source triangle); triEnd says how far each is filled.
    std::vector<std::vector<uint32_t>> tris;
    std::vector<size_t> triEnd;
    std::vector<uint32_t> order;                // work vertex of each part vertex
    std::vector<uint32_t> cutIndex;             // part vertex of each cut vertex
    FlatMap<uint64_t, IntegerHash> planeIndex;  // source vertex in the plane -> part vertex
    std::vector<uint64_t> planeEdges;           // directed edges in the plane, between weld ids
};

// Everything a cut works in, kept from cut to cut on each thread at the size of the largest
// mesh cut there: after the first cut of a mesh, cutting it again allocates only the two
// parts' own arrays.
struct Scratch {
    std::vector<float> dist;
    std::vector<int8_t> side;
    std::vector<uint32_t> partIndex;  // part vertex of a source vertex off the plane, in its side's part
    std::vector<uint8_t> used;        // source vertices some triangle uses
    std::vector<uint32_t> keptIndex;  // for dropping unused vertices from a part
    FlatMap<uint64_t, IntegerHash> cutByEdge;  // source edge -> work vertex
    FlatMap<PosKey, PosKeyHash> weldByPos;     // position in the plane -> weld id
    std::vector<vec3> weldPos;
    std::vector<vec3> cutPos, cutNrm;
    std::vector<vec2> cutUv;
    std::vector<uint32_t> cutWeld;
    Side up, down;
    FlatMap<uint64_t, IntegerHash> edgeCount;
    CapTriangulator::Edges upOutline, downOutline;  // cap edges between weld ids
    CapTriangulator::Edges localEdges;              // the same between cap points
    std::vector<uint32_t> capLocal;                 // weld id -> cap point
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
        s.partIndex.resize(count_);
        for (Side* part : {&s.up, &s.down}) {
            // Room for every source vertex on either side, so a later plane's split fits too.
            part->order.clear();
            part->order.reserve(count_);
        }
        for (uint32_t i = 0; i < count_; ++i) {
            float d = glm::dot(n_, mesh.positions[i] - point);
            s.dist[i] = d;
            int8_t side = d > eps ? 1 : d < -eps ? -1 : 0;
            s.side[i] = side;
            if (side == 0) {
                s.partIndex[i] = kNone;
            } else {
                auto& order = side > 0 ? s.up.order : s.down.order;
                s.partIndex[i] = uint32_t(order.size());
                order.push_back(i);
            }
        }
        cuts_ = !s.up.order.empty() && !s.down.order.empty();
    }

    bool cuts() const { return cuts_; }

    // Nothing when every triangle fell on one side (the only vertices across were unused ones).
    std::optional<SliceResult> run() {
        const size_t subs = in_.submeshes.size();
        for (Side* side : {&s_.up, &s_.down}) {
            if (side->tris.size() < subs) side->tris.resize(subs);
            side->triEnd.assign(subs, 0);
            for (size_t sub = 0; sub < subs; ++sub) {
                const size_t worst = 2 * (in_.submeshes[sub].size() / 3 * 3);
                if (side->tris[sub].size() < worst) side->tris[sub].resize(worst);
            }
            side->cutIndex.clear();
            side->planeIndex.clear();
            side->planeEdges.clear();
        }
        s_.used.assign(count_, 0);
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
                    emitOffPlane(s_.up, sub, a, b, c);
                    anyUp = true;
                } else if (sa < 0 && sb < 0 && sc < 0) {
                    emitOffPlane(s_.down, sub, a, b, c);
                    anyDown = true;
                } else {
                    uint32_t v[3] = {a, b, c};
                    int sides[3] = {sa, sb, sc};
                    splitTriangle(sub, v, sides, anyUp, anyDown);
                }
            }
        }
        if (!anyUp || !anyDown) return std::nullopt;
        dropUnusedVertices();
        openEdges(s_.up, s_.upOutline);
        openEdges(s_.down, s_.downOutline);
        SliceResult r;
        const size_t upPoints = triangulateCap(s_.upOutline, -n_);
        r.upper = build(s_.up, upPoints, -n_, false);
        if (reverses(s_.upOutline, s_.downOutline)) {
            r.lower = build(s_.down, upPoints, n_, true);
        } else {
            const size_t downPoints = triangulateCap(s_.downOutline, n_);
            r.lower = build(s_.down, downPoints, n_, false);
        }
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

    // The part vertex of a work vertex on this side or in the plane.
    uint32_t partVertex(Side& side, uint32_t w) {
        if (w >= count_) return side.cutIndex[w - count_];
        if (s_.partIndex[w] != kNone) {
            s_.used[w] = 1;
            return s_.partIndex[w];
        }
        auto [r, fresh] = side.planeIndex.tryEmplace(w, uint32_t(side.order.size()));
        if (fresh) side.order.push_back(w);
        return r;
    }

    // A piece of a split triangle with two corners at one point: what a zero-area source triangle
    // (the filler a modeller leaves at a T-junction, its corners on one line) becomes when the
    // plane crosses its line. Its two other edges are one segment run both ways, so leaving the
    // piece out keeps the part closed.
    bool collapsed(uint32_t a, uint32_t b, uint32_t c) const {
        const PosKey pa = PosKey::of(posOf(a)), pb = PosKey::of(posOf(b)), pc = PosKey::of(posOf(c));
        return pa == pb || pb == pc || pc == pa;
    }

    void emit(Side& side, size_t sub, uint32_t a, uint32_t b, uint32_t c) {
        if (collapsed(a, b, c)) return;
        uint32_t* out = side.tris[sub].data() + side.triEnd[sub];
        side.triEnd[sub] += 3;
        out[0] = partVertex(side, a);
        out[1] = partVertex(side, b);
        out[2] = partVertex(side, c);
    }

    // The common case: three source vertices, all on the side of the part.
    void emitOffPlane(Side& side, size_t sub, uint32_t a, uint32_t b, uint32_t c) {
        uint32_t* out = side.tris[sub].data() + side.triEnd[sub];
        side.triEnd[sub] += 3;
        const uint32_t* part = s_.partIndex.data();
        out[0] = part[a];
        out[1] = part[b];
        out[2] = part[c];
        uint8_t* used = s_.used.data();
        used[a] = used[b] = used[c] = 1;
    }

    // Parts keep only vertices their triangles use: source vertices no triangle uses, or only
    // damaged ones, were given to a part up front and are taken out again here.
    void dropUnusedVertices() {
        const int8_t* side = s_.side.data();
        const uint8_t* used = s_.used.data();
        bool unused = false;
        for (uint32_t i = 0; i < count_; ++i) unused |= side[i] != 0 && !used[i];
        if (!unused) return;
        for (Side* part : {&s_.up, &s_.down}) {
            auto& kept = s_.keptIndex;
            kept.resize(part->order.size());
            size_t n = 0;
            for (size_t k = 0; k < part->order.size(); ++k) {
                uint32_t w = part->order[k];
                kept[k] = uint32_t(n);
                if (w >= count_ || side[w] == 0 || used[w]) part->order[n++] = w;
            }
            part->order.resize(n);
            for (size_t sub = 0; sub < part->triEnd.size(); ++sub)
                for (size_t i = 0; i < part->triEnd[sub]; ++i) part->tris[sub][i] = kept[part->tris[sub][i]];
        }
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
        // Worked in double and rounded once: edges along one line (a zero-area filler triangle
        // beside its neighbours' edges) meet the plane at the same point to the bit.
        uint32_t a = i, b = j;
        if (before(pos[j], pos[i])) std::swap(a, b);
        const glm::dvec3 n(n_), pa(pos[a]), pb(pos[b]);
        const double da = glm::dot(n, pa) - double(planeOffset_), db = glm::dot(n, pb) - double(planeOffset_);
        glm::dvec3 q = pa + da / (da - db) * (pb - pa);
        q -= (glm::dot(n, q) - double(planeOffset_)) * n;
        const vec3 p(q);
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
        const uint32_t w = count_ + uint32_t(s_.cutPos.size() - 1);
        for (Side* part : {&s_.up, &s_.down}) {
            part->cutIndex.push_back(uint32_t(part->order.size()));
            part->order.push_back(w);
        }
        return w;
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

    // The part's arrays are sized exactly before they are filled: one allocation each. Its
    // cap is the triangulation in the scratch, or that one turned over when `mirrored`.
    Mesh build(const Side& side, size_t capPoints, vec3 capNormal, bool mirrored) {
        Mesh out;
        const size_t subs = in_.submeshes.size();
        out.submeshes.resize(subs + 1);
        for (size_t s = 0; s < subs; ++s)
            out.submeshes[s].assign(side.tris[s].begin(), side.tris[s].begin() + long(side.triEnd[s]));
        const size_t used = side.order.size(), total = used + capPoints;
        const uint32_t* order = side.order.data();
        out.positions.resize(total);
        for (size_t k = 0; k < used; ++k) out.positions[k] = posOf(order[k]);
        if (hasNormals_) {
            out.normals.resize(total);
            for (size_t k = 0; k < used; ++k)
                out.normals[k] = order[k] < count_ ? in_.normals[order[k]] : s_.cutNrm[order[k] - count_];
        }
        if (hasUvs_) {
            out.uvs.resize(total);
            for (size_t k = 0; k < used; ++k)
                out.uvs[k] = order[k] < count_ ? in_.uvs[order[k]] : s_.cutUv[order[k] - count_];
        }
        if (capPoints == 0) return out;
        const CapTriangulator& cap = s_.cap;
        for (size_t i = 0; i < capPoints; ++i) {
            out.positions[used + i] = cap.point(i);
            if (hasNormals_) out.normals[used + i] = capNormal;
            // Seen from the other side the plane's first axis turns round and the second stays.
            vec2 uv = cap.planar(i);
            if (hasUvs_) out.uvs[used + i] = mirrored ? vec2(-uv.x, uv.y) : uv;
        }
        const uint32_t base = uint32_t(used);
        const auto& tris = s_.capTris;
        auto& capSub = out.submeshes.back();
        capSub.resize(tris.size());
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            capSub[t] = base + tris[t];
            capSub[t + 1] = base + tris[mirrored ? t + 2 : t + 1];
            capSub[t + 2] = base + tris[mirrored ? t + 1 : t + 2];
        }
        return out;
    }

    // The outline of the part's cap: the edges in the plane that only one of its triangles
    // uses form loops around the cut; those loops, reversed, bound the cap faces.
    void openEdges(const Side& side, CapTriangulator::Edges& capEdges) {
        constexpr uint32_t kDone = 1u << 31;  // flag on a count whose edge was handled
        auto& counts = s_.edgeCount;
        counts.clear(side.planeEdges.size());
        for (uint64_t e : side.planeEdges) ++counts.tryEmplace(e, 0).first;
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
    }

    // Whether one outline is the other run backwards, edge for edge: then one cap is the
    // other turned over, which a closed mesh always gives.
    bool reverses(const CapTriangulator::Edges& a, const CapTriangulator::Edges& b) {
        if (a.size() != b.size()) return false;
        auto& counts = s_.edgeCount;
        counts.clear(a.size());
        for (auto [from, to] : a) ++counts.tryEmplace(directedKey(to, from), 0).first;
        for (auto [from, to] : b) {
            uint32_t* c = counts.find(directedKey(from, to));
            if (!c || *c == 0) return false;
            --*c;
        }
        return true;
    }

    // Triangulates the outline (between weld ids) into the scratch's triangulator and cap
    // triangles; returns the number of cap points.
    size_t triangulateCap(const CapTriangulator::Edges& capEdges, vec3 capNormal) {
        if (capEdges.empty()) return 0;
        CapTriangulator& cap = s_.cap;
        cap.reset(capNormal);
        s_.capLocal.assign(s_.weldPos.size(), kNone);
        auto local = [&](uint32_t id) {
            uint32_t& l = s_.capLocal[id];
            if (l == kNone) l = cap.addPoint(s_.weldPos[id]);
            return l;
        };
        s_.localEdges.clear();
        for (auto [a, b] : capEdges) {
            uint32_t la = local(a);
            s_.localEdges.emplace_back(la, local(b));
        }
        cap.triangulate(s_.localEdges, s_.capTris);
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
