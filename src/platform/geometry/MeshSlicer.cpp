#include "platform/geometry/MeshSlicer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/geometry/CapTriangulator.h"

namespace tb {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

uint64_t pairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}
uint64_t directedKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// A position compared bit for bit (with -0 read as 0).
struct PosKey {
    float x, y, z;
    static PosKey of(vec3 p) { return {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}; }
    bool operator==(const PosKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PosKeyHash {
    size_t operator()(const PosKey& k) const {
        uint32_t b[3];
        std::memcpy(b, &k, sizeof(b));
        uint64_t h = 1469598103934665603ull;
        for (uint32_t x : b) h = (h ^ x) * 1099511628211ull;
        return size_t(h);
    }
};

// Triangles of one side, by source submesh, over "work" vertices: source vertices first, then
// the vertices made on cut edges.
struct Part {
    std::vector<std::vector<uint32_t>> tris;
};

class Slicer {
  public:
    Slicer(const Mesh& mesh, vec3 point, vec3 normal) : in_(mesh), n_(glm::normalize(normal)) {
        const size_t count = mesh.positions.size();
        Bounds b = mesh.bounds();
        float size = std::max({b.extents.x, b.extents.y, b.extents.z});
        float eps = std::max(size * MeshSlicer::kOnPlaneTolerance, 1e-7f);
        hasNormals_ = mesh.normals.size() == count;
        hasUvs_ = mesh.uvs.size() == count;

        // Signed distances, snapped: a vertex within eps of the plane is moved onto it, so it
        // splits nothing and leaves no sliver.
        dist_.resize(count);
        pos_.resize(count);
        side_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            vec3 p = mesh.positions[i];
            float d = glm::dot(n_, p - point);
            if (std::fabs(d) <= eps) {
                pos_[i] = p - d * n_;
                dist_[i] = 0;
                side_[i] = 0;
            } else {
                pos_[i] = p;
                dist_[i] = d;
                side_[i] = d > 0 ? 1 : -1;
                (d > 0 ? anyAbove_ : anyBelow_) = true;
            }
        }
        planeOffset_ = glm::dot(n_, point);
    }

    bool cuts() const { return anyAbove_ && anyBelow_; }

    // Nothing when every triangle fell on one side (the only vertices across were unused ones).
    std::optional<SliceResult> run() {
        {
            // Weld source vertices by exact position: split vertices (hard edges, texture seams)
            // share one weld id, so the parts' topology and cut points agree across them.
            weld_.resize(in_.positions.size());
            std::unordered_map<PosKey, uint32_t, PosKeyHash> byPos;
            byPos.reserve(in_.positions.size());
            for (size_t i = 0; i < in_.positions.size(); ++i)
                weld_[i] =
                    byPos.try_emplace(PosKey::of(in_.positions[i]), uint32_t(byPos.size())).first->second;
            weldCount_ = uint32_t(byPos.size());
        }
        cutByEdge_.reserve(in_.positions.size() / 4 + 16);
        cutByWeldEdge_.reserve(in_.positions.size() / 4 + 16);
        const size_t subs = in_.submeshes.size();
        Part up, down;
        up.tris.resize(subs);
        down.tris.resize(subs);
        for (size_t s = 0; s < subs; ++s) {
            const auto& idx = in_.submeshes[s];
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                uint32_t v[3] = {idx[t], idx[t + 1], idx[t + 2]};
                if (v[0] >= in_.positions.size() || v[1] >= in_.positions.size() ||
                    v[2] >= in_.positions.size())
                    continue;  // damaged index: skip the triangle rather than read out of bounds
                splitTriangle(v, up.tris[s], down.tris[s]);
            }
        }
        auto empty = [](const Part& p) {
            return std::all_of(p.tris.begin(), p.tris.end(), [](auto& t) { return t.empty(); });
        };
        if (empty(up) || empty(down)) return std::nullopt;
        SliceResult r;
        r.upper = build(up, -n_);
        r.lower = build(down, n_);
        return r;
    }

  private:
    uint32_t workCount() const { return uint32_t(in_.positions.size() + cutPos_.size()); }
    uint32_t weldOf(uint32_t w) const {
        return w < in_.positions.size() ? weld_[w] : cutWeld_[w - in_.positions.size()];
    }
    vec3 posOf(uint32_t w) const {
        return w < in_.positions.size() ? pos_[w] : cutPos_[w - in_.positions.size()];
    }
    bool onPlane(uint32_t w) const { return w >= in_.positions.size() || side_[w] == 0; }

    // The vertex where the edge between source vertices i and j (on opposite sides) meets the plane.
    uint32_t cutVertex(uint32_t i, uint32_t j) {
        auto [it, fresh] = cutByEdge_.try_emplace(pairKey(i, j), 0);
        if (!fresh) return it->second;

        // The position is computed once per welded edge, from its lower weld id, so every
        // triangle along that edge gets the bit-identical point.
        uint32_t wi = weld_[i], wj = weld_[j];
        auto [wit, wfresh] = cutByWeldEdge_.try_emplace(pairKey(wi, wj), 0);
        if (wfresh) {
            uint32_t a = wi < wj ? i : j, b = wi < wj ? j : i;
            float t = dist_[a] / (dist_[a] - dist_[b]);
            vec3 p = pos_[a] + t * (pos_[b] - pos_[a]);
            p -= (glm::dot(n_, p) - planeOffset_) * n_;
            wit->second = uint32_t(cutWeldPos_.size());
            cutWeldPos_.push_back(p);
        }
        uint32_t weldId = weldCount_ + wit->second;

        float s = dist_[i] / (dist_[i] - dist_[j]);
        cutPos_.push_back(cutWeldPos_[wit->second]);
        cutWeld_.push_back(weldId);
        if (hasNormals_) {
            vec3 nn = in_.normals[i] + s * (in_.normals[j] - in_.normals[i]);
            float len = glm::length(nn);
            cutNrm_.push_back(len > 1e-12f ? nn / len : in_.normals[i]);
        }
        if (hasUvs_) cutUv_.push_back(in_.uvs[i] + s * (in_.uvs[j] - in_.uvs[i]));
        it->second = uint32_t(in_.positions.size() + cutPos_.size() - 1);
        return it->second;
    }

    static void push(std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c) {
        out.insert(out.end(), {a, b, c});
    }

    void splitTriangle(const uint32_t v[3], std::vector<uint32_t>& up, std::vector<uint32_t>& down) {
        int s[3] = {side_[v[0]], side_[v[1]], side_[v[2]]};
        bool anyUp = s[0] > 0 || s[1] > 0 || s[2] > 0;
        bool anyDown = s[0] < 0 || s[1] < 0 || s[2] < 0;
        if (!anyUp && !anyDown) {
            // Lies in the plane: it belongs to the part it faces away from.
            vec3 f = glm::cross(pos_[v[1]] - pos_[v[0]], pos_[v[2]] - pos_[v[0]]);
            float d = glm::dot(f, n_);
            if (d > 0) push(down, v[0], v[1], v[2]);
            if (d < 0) push(up, v[0], v[1], v[2]);
            return;
        }
        if (!anyDown) return push(up, v[0], v[1], v[2]);
        if (!anyUp) return push(down, v[0], v[1], v[2]);

        auto sideOut = [&](int side) -> std::vector<uint32_t>& { return side > 0 ? up : down; };
        // One vertex on the plane, the others on opposite sides: split through it.
        for (int k = 0; k < 3; ++k)
            if (s[k] == 0) {
                uint32_t z = v[k], a = v[(k + 1) % 3], b = v[(k + 2) % 3];
                uint32_t c = cutVertex(a, b);
                push(sideOut(s[(k + 1) % 3]), z, a, c);
                push(sideOut(s[(k + 2) % 3]), z, c, b);
                return;
            }
        // No vertex on the plane: one vertex alone on its side.
        for (int k = 0; k < 3; ++k) {
            int a = (k + 1) % 3, b = (k + 2) % 3;
            if (s[a] == s[b]) {
                uint32_t l = v[k], va = v[a], vb = v[b];
                uint32_t ca = cutVertex(l, va), cb = cutVertex(l, vb);
                push(sideOut(s[k]), l, ca, cb);
                auto& other = sideOut(s[a]);
                push(other, ca, va, vb);
                push(other, ca, vb, cb);
                return;
            }
        }
    }

    Mesh build(const Part& part, vec3 capNormal) {
        Mesh out;
        std::vector<uint32_t> remap(workCount(), kNone);
        auto use = [&](uint32_t w) {
            if (remap[w] == kNone) {
                remap[w] = uint32_t(out.positions.size());
                out.positions.push_back(posOf(w));
                const size_t src = in_.positions.size();
                if (hasNormals_) out.normals.push_back(w < src ? in_.normals[w] : cutNrm_[w - src]);
                if (hasUvs_) out.uvs.push_back(w < src ? in_.uvs[w] : cutUv_[w - src]);
            }
            return remap[w];
        };
        out.submeshes.resize(part.tris.size() + 1);
        for (size_t s = 0; s < part.tris.size(); ++s) {
            out.submeshes[s].reserve(part.tris[s].size());
            for (uint32_t w : part.tris[s]) out.submeshes[s].push_back(use(w));
        }
        addCap(part, capNormal, out);
        return out;
    }

    // Closes the part: the edges in the plane that only one of its triangles uses form loops
    // around the cut; those loops, reversed, bound the cap faces.
    void addCap(const Part& part, vec3 capNormal, Mesh& out) {
        std::unordered_map<uint64_t, int> directed;
        std::unordered_map<uint32_t, vec3> weldPos;
        for (auto& tris : part.tris)
            for (size_t t = 0; t + 2 < tris.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    uint32_t a = tris[t + e], b = tris[t + (e + 1) % 3];
                    if (!onPlane(a) || !onPlane(b)) continue;
                    uint32_t wa = weldOf(a), wb = weldOf(b);
                    if (wa == wb) continue;
                    ++directed[directedKey(wa, wb)];
                    weldPos.try_emplace(wa, posOf(a));
                    weldPos.try_emplace(wb, posOf(b));
                }
        std::vector<std::pair<uint32_t, uint32_t>> capEdges;  // reversed open edges, in cap winding
        for (auto& [key, count] : directed) {
            uint32_t a = uint32_t(key >> 32), b = uint32_t(key & 0xffffffffu);
            auto rev = directed.find(directedKey(b, a));
            int open = count - (rev == directed.end() ? 0 : rev->second);
            for (int k = 0; k < open; ++k) capEdges.emplace_back(b, a);
        }
        if (capEdges.empty()) return;
        // Deterministic order whatever the hash map did.
        std::sort(capEdges.begin(), capEdges.end());

        CapTriangulator cap(capNormal);
        std::unordered_map<uint32_t, uint32_t> local;  // weld id -> cap point
        std::vector<std::pair<uint32_t, uint32_t>> localEdges;
        localEdges.reserve(capEdges.size());
        for (auto [a, b] : capEdges) {
            uint32_t ids[2] = {a, b};
            uint32_t li[2];
            for (int k = 0; k < 2; ++k) {
                auto [it, fresh] = local.try_emplace(ids[k], 0);
                if (fresh) it->second = cap.addPoint(weldPos[ids[k]]);
                li[k] = it->second;
            }
            localEdges.emplace_back(li[0], li[1]);
        }
        std::vector<uint32_t> tris = cap.triangulate(localEdges);

        const uint32_t base = uint32_t(out.positions.size());
        for (size_t i = 0; i < cap.pointCount(); ++i) {
            out.positions.push_back(cap.point(i));
            if (hasNormals_) out.normals.push_back(capNormal);
            if (hasUvs_) out.uvs.push_back(cap.planar(i));
        }
        auto& sub = out.submeshes.back();
        sub.reserve(tris.size());
        for (uint32_t i : tris) sub.push_back(base + i);
    }

    const Mesh& in_;
    vec3 n_;
    float planeOffset_ = 0;
    bool hasNormals_ = false, hasUvs_ = false;
    bool anyAbove_ = false, anyBelow_ = false;
    std::vector<uint32_t> weld_;
    uint32_t weldCount_ = 0;
    std::vector<float> dist_;
    std::vector<vec3> pos_;
    std::vector<int8_t> side_;
    std::unordered_map<uint64_t, uint32_t> cutByEdge_;      // source edge -> work vertex
    std::unordered_map<uint64_t, uint32_t> cutByWeldEdge_;  // welded edge -> index in cutWeldPos_
    std::vector<vec3> cutWeldPos_;
    std::vector<vec3> cutPos_, cutNrm_;
    std::vector<vec2> cutUv_;
    std::vector<uint32_t> cutWeld_;
};

}  // namespace

std::optional<SliceResult> MeshSlicer::slice(const Mesh& mesh, vec3 point, vec3 normal) {
    if (mesh.positions.empty() || !(glm::length(normal) > 1e-12f)) return std::nullopt;
    Slicer s(mesh, point, normal);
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
