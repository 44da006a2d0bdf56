#include "platform/geometry/CapTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/geometry/FlatMap.h"

namespace tb {

namespace {

using glm::dvec2;

double cross(dvec2 o, dvec2 a, dvec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

uint64_t directedKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// A run of point indices: one loop, or the polygon being clipped.
struct Span {
    const uint32_t* p;
    size_t n;
    uint32_t operator[](size_t i) const { return p[i]; }
    size_t size() const { return n; }
};

// Ear clipping's working storage.
struct ClipScratch {
    std::vector<uint32_t> prev, next, reflexList;
    std::vector<char> reflex, listed, removed;
};

}  // namespace

struct CapTriangulator::Work {
    // Loops: every closed loop's points one after another; loop k is
    // loopPoints[loopStart[k] .. loopStart[k + 1]).
    std::vector<uint32_t> loopPoints, loopStart{0};
    // Edges leaving each point, grouped by point in edge order, and the first one not yet taken.
    std::vector<uint32_t> outStart, outEdges, outNext;
    std::vector<char> used;
    std::vector<int> inPath;
    std::vector<uint32_t> path;

    // Triangulation: loops sorted into outer boundaries and holes.
    struct Loop {
        uint32_t loop;
        double area;
    };
    std::vector<Loop> outers, holes;
    std::vector<uint32_t> holeOwner;  // outer index per hole, or outers.size()
    std::vector<uint32_t> ownHoles;
    std::vector<double> holeMaxX;
    std::vector<uint32_t> poly, joined;

    ClipScratch clip;
    FlatMap<uint64_t, IntegerHash> edgeOwner;  // directed edge -> triangle*3 + corner

    Span loop(size_t k) const { return {loopPoints.data() + loopStart[k], loopStart[k + 1] - loopStart[k]}; }
};

namespace {

struct Plane2D {
    const std::vector<dvec2>& pts;
    double eps;  // twice-areas at or below this count as zero

    dvec2 at(uint32_t i) const { return pts[i]; }

    double area(Span p) const {
        double a = 0;
        for (size_t i = 0, n = p.size(); i < n; ++i) {
            dvec2 u = pts[p[i]], v = pts[p[(i + 1) % n]];
            a += u.x * v.y - v.x * u.y;
        }
        return a * 0.5;
    }

    // Even-odd rule.
    bool contains(Span p, dvec2 q) const {
        bool in = false;
        for (size_t i = 0, n = p.size(), j = n - 1; i < n; j = i++) {
            dvec2 a = pts[p[i]], b = pts[p[j]];
            if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    }

    // Whether q, seen from p, lies inside the polygon's corner at p (between prev and next).
    bool inCorner(dvec2 prev, dvec2 p, dvec2 next, dvec2 q) const {
        bool leftOfIn = cross(prev, p, q) > 0, leftOfOut = cross(p, next, q) > 0;
        return cross(prev, p, next) >= 0 ? (leftOfIn && leftOfOut) : (leftOfIn || leftOfOut);
    }

    // Joins a clockwise hole into a counter-clockwise outer polygon by a bridge from the hole's
    // rightmost point to a point of the outer polygon it can see. `joined` is scratch.
    bool bridge(std::vector<uint32_t>& outer, Span hole, std::vector<uint32_t>& joined) const {
        size_t mi = 0;
        for (size_t i = 1; i < hole.size(); ++i)
            if (at(hole[i]).x > at(hole[mi]).x) mi = i;
        dvec2 m = at(hole[mi]);

        // Nearest edge hit by a ray from m towards +x.
        const size_t n = outer.size();
        double bestX = std::numeric_limits<double>::infinity();
        size_t edge = n;
        for (size_t i = 0; i < n; ++i) {
            dvec2 a = at(outer[i]), b = at(outer[(i + 1) % n]);
            if (a.y == b.y || m.y < std::min(a.y, b.y) || m.y > std::max(a.y, b.y)) continue;
            double x = a.y == m.y ? a.x : b.y == m.y ? b.x : a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x >= m.x && x < bestX) bestX = x, edge = i;
        }
        if (edge == n) return false;
        dvec2 hit(bestX, m.y);
        size_t pi = edge;
        dvec2 a = at(outer[edge]), b = at(outer[(edge + 1) % n]);
        if (a != hit) {
            if (b == hit || b.x > a.x) pi = (edge + 1) % n;
            dvec2 p = at(outer[pi]);
            if (p != hit) {
                // Points inside triangle (m, hit, p) may block the view of p; the one making the
                // smallest angle with the ray is visible.
                double bestAngle = std::numeric_limits<double>::infinity(), bestDist = bestAngle;
                for (size_t i = 0; i < n; ++i) {
                    dvec2 q = at(outer[i]);
                    if (q == p || q == m) continue;
                    double c1 = cross(m, hit, q), c2 = cross(hit, p, q), c3 = cross(p, m, q);
                    bool inside = (c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0);
                    if (!inside) continue;
                    double angle = std::fabs(std::atan2(q.y - m.y, q.x - m.x));
                    double dist = glm::length(q - m);
                    if (angle < bestAngle || (angle == bestAngle && dist < bestDist)) {
                        bestAngle = angle, bestDist = dist, pi = i;
                    }
                }
            }
        }
        // A point used by an earlier bridge appears more than once: take the copy whose corner
        // opens towards the hole.
        dvec2 p = at(outer[pi]);
        for (size_t i = 0; i < n; ++i)
            if (at(outer[i]) == p && inCorner(at(outer[(i + n - 1) % n]), p, at(outer[(i + 1) % n]), m)) {
                pi = i;
                break;
            }

        joined.clear();
        joined.insert(joined.end(), outer.begin(), outer.begin() + long(pi) + 1);
        for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mi + k) % hole.size()]);
        joined.insert(joined.end(), outer.begin() + long(pi), outer.end());
        outer.swap(joined);
        return true;
    }

    static constexpr double kSliverSine = 1e-3;  // smallest angle below ~0.06 degrees

    double minAngleSin(dvec2 a, dvec2 b, dvec2 c) const {
        double twice = cross(a, b, c);
        double ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
        double longest = std::max({ab, bc, ca});
        if (longest <= 0) return 0;
        // The smallest angle faces the shortest side: twice the area over the other two sides.
        double shortest = std::min({ab, bc, ca});
        return twice / (longest * (ab + bc + ca - longest - shortest));
    }

    // minAngleSin(a, b, c) < kSliverSine, in squares: no root or division on the common path.
    bool isSliver(const std::vector<uint32_t>& tris, size_t t) const {
        dvec2 a = at(tris[3 * t]), b = at(tris[3 * t + 1]), c = at(tris[3 * t + 2]);
        double twice = cross(a, b, c);
        if (!(twice > 0)) return true;
        double ab = glm::dot(b - a, b - a), bc = glm::dot(c - b, c - b), ca = glm::dot(a - c, a - c);
        double longest = std::max({ab, bc, ca}), middle = ab + bc + ca - longest - std::min({ab, bc, ca});
        return twice * twice < kSliverSine * kSliverSine * longest * middle;
    }

    // Flips the shared edge of a sliver and its neighbour wherever the two new triangles have a
    // larger smallest angle. Ear clipping leaves slivers along the runs of nearly collinear cut
    // points that a flat face of the mesh gives; flipping turns them into proper triangles.
    void improve(std::vector<uint32_t>& tris, FlatMap<uint64_t, IntegerHash>& edgeOwner) const {
        const size_t count = tris.size() / 3;
        if (count < 2) return;
        size_t t0 = 0;
        while (t0 < count && !isSliver(tris, t0)) ++t0;
        if (t0 == count) return;

        // Flipped triangles leave their old edges behind in the map; an entry counts only while
        // its triangle still has that edge.
        auto index = [&](size_t t) {
            for (int k = 0; k < 3; ++k)
                edgeOwner.set(directedKey(tris[3 * t + k], tris[3 * t + (k + 1) % 3]), uint32_t(3 * t + k));
        };
        edgeOwner.clear(tris.size());
        for (size_t t = 0; t < count; ++t) index(t);
        // Each flip strictly raises the smaller of the two smallest angles; the cap keeps a
        // damaged loop from cycling.
        const size_t maxFlips = 8 * count + 16;
        size_t flips = 0;
        bool changed = true;
        while (changed && flips < maxFlips) {
            changed = false;
            for (size_t t = t0; t < count && flips < maxFlips; ++t) {
                if (!isSliver(tris, t)) continue;
                for (int k = 0; k < 3; ++k) {
                    uint32_t a = tris[3 * t + k], b = tris[3 * t + (k + 1) % 3],
                             c = tris[3 * t + (k + 2) % 3];
                    const uint32_t* owner = edgeOwner.find(directedKey(b, a));
                    if (!owner) continue;
                    size_t u = *owner / 3, j = *owner % 3;
                    if (u == t || tris[3 * u + j] != b || tris[3 * u + (j + 1) % 3] != a) continue;
                    uint32_t d = tris[3 * u + (j + 2) % 3];
                    dvec2 pa = at(a), pb = at(b), pc = at(c), pd = at(d);
                    // The new diagonal c-d must lie inside the quad a, d, b, c.
                    if (cross(pc, pa, pd) <= eps || cross(pd, pb, pc) <= eps) continue;
                    double before = std::min(minAngleSin(pa, pb, pc), minAngleSin(pb, pa, pd));
                    double after = std::min(minAngleSin(pc, pa, pd), minAngleSin(pd, pb, pc));
                    if (after <= before * (1 + 1e-9) + 1e-12) continue;
                    tris[3 * t] = c, tris[3 * t + 1] = a, tris[3 * t + 2] = d;
                    tris[3 * u] = d, tris[3 * u + 1] = b, tris[3 * u + 2] = c;
                    index(t);
                    index(u);
                    t0 = std::min(t0, u);
                    ++flips;
                    changed = true;
                    break;  // triangle t is new; it is looked at again in the next pass
                }
            }
        }
    }

    void earClip(const std::vector<uint32_t>& poly, ClipScratch& w, std::vector<uint32_t>& out) const {
        const size_t n = poly.size();
        if (n < 3) return;
        auto& prev = w.prev;
        auto& next = w.next;
        prev.resize(n);
        next.resize(n);
        for (size_t i = 0; i < n; ++i) {
            prev[i] = uint32_t((i + n - 1) % n);
            next[i] = uint32_t((i + 1) % n);
        }
        // Only corners that are not strictly convex can lie inside an ear. They are kept in a
        // list sorted by x, so an ear test looks only at those within the ear's x range.
        // Collinear runs of cut points make many of them.
        auto& list = w.reflexList;
        w.reflex.assign(n, 0);
        w.listed.assign(n, 0);
        w.removed.assign(n, 0);
        list.clear();
        auto xOf = [&](uint32_t j) { return at(poly[j]).x; };
        auto byX = [&](uint32_t a, uint32_t b) { return xOf(a) < xOf(b); };
        auto isReflex = [&](size_t i) {
            return cross(at(poly[prev[i]]), at(poly[i]), at(poly[next[i]])) <= eps;
        };
        for (size_t i = 0; i < n; ++i)
            if ((w.reflex[i] = isReflex(i))) {
                w.listed[i] = 1;
                list.push_back(uint32_t(i));
            }
        std::sort(list.begin(), list.end(), byX);
        size_t stale = 0;  // list entries no longer reflex, or clipped
        auto updateReflex = [&](size_t i) {
            bool was = w.reflex[i];
            w.reflex[i] = isReflex(i);
            if (w.reflex[i] && !w.listed[i]) {
                // Rounding on a damaged loop; a clean one only ever turns corners convex.
                w.listed[i] = 1;
                list.insert(std::upper_bound(list.begin(), list.end(), uint32_t(i), byX), uint32_t(i));
            } else if (was && !w.reflex[i]) {
                ++stale;
            }
        };
        auto isEar = [&](size_t i) {
            if (w.reflex[i]) return false;
            dvec2 a = at(poly[prev[i]]), b = at(poly[i]), c = at(poly[next[i]]);
            dvec2 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
            auto it = std::lower_bound(list.begin(), list.end(), lo.x,
                                       [&](uint32_t j, double x) { return xOf(j) < x; });
            for (; it != list.end(); ++it) {
                uint32_t j = *it;
                dvec2 q = at(poly[j]);
                if (q.x > hi.x) break;
                if (q.y < lo.y || q.y > hi.y || !w.reflex[j] || w.removed[j] || j == prev[i] || j == next[i])
                    continue;
                if (q == a || q == b || q == c) continue;
                if (cross(a, b, q) >= -eps && cross(b, c, q) >= -eps && cross(c, a, q) >= -eps) return false;
            }
            return true;
        };
        size_t cur = 0, left = n, sinceClip = 0;
        while (left > 3) {
            if (sinceClip >= left) {
                // No clean ear (rounding on a damaged loop): clip the most convex corner so the
                // cap still closes.
                size_t best = cur;
                double bestCross = -std::numeric_limits<double>::infinity();
                size_t j = cur;
                for (size_t k = 0; k < left; ++k, j = next[j]) {
                    double c = cross(at(poly[prev[j]]), at(poly[j]), at(poly[next[j]]));
                    if (c > bestCross) bestCross = c, best = j;
                }
                cur = best;
            } else if (!isEar(cur)) {
                cur = next[cur];
                ++sinceClip;
                continue;
            }
            out.insert(out.end(), {poly[prev[cur]], poly[cur], poly[next[cur]]});
            if (w.listed[cur]) ++stale;
            w.removed[cur] = 1;
            const size_t after = next[cur];
            next[prev[cur]] = next[cur];
            prev[next[cur]] = prev[cur];
            updateReflex(prev[cur]);
            updateReflex(after);
            if (stale * 2 > list.size()) {
                std::erase_if(list, [&](uint32_t j) {
                    bool keep = w.reflex[j] && !w.removed[j];
                    if (!keep) w.listed[j] = 0;
                    return !keep;
                });
                stale = 0;
            }
            // Going on two corners further clips every other corner in a round, so ears stay
            // small and even instead of fanning out from one point.
            cur = next[after];
            --left;
            sinceClip = 0;
        }
        out.insert(out.end(), {poly[prev[cur]], poly[cur], poly[next[cur]]});
    }
};

}  // namespace

CapTriangulator::CapTriangulator(vec3 normal) : work_(std::make_unique<Work>()) { reset(normal); }
CapTriangulator::~CapTriangulator() = default;
CapTriangulator::CapTriangulator(CapTriangulator&&) noexcept = default;
CapTriangulator& CapTriangulator::operator=(CapTriangulator&&) noexcept = default;

void CapTriangulator::reset(vec3 normal) {
    vec3 n = glm::normalize(normal);
    vec3 helper = std::fabs(n.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    e1_ = glm::normalize(glm::cross(helper, n));
    e2_ = glm::cross(n, e1_);
    points_.clear();
    planar_.clear();
}

uint32_t CapTriangulator::addPoint(vec3 p) {
    points_.push_back(p);
    planar_.emplace_back(glm::dot(glm::dvec3(p), glm::dvec3(e1_)), glm::dot(glm::dvec3(p), glm::dvec3(e2_)));
    return uint32_t(points_.size() - 1);
}

void CapTriangulator::findLoops(const Edges& edges) const {
    Work& w = *work_;
    const size_t n = points_.size();
    auto valid = [&](const std::pair<uint32_t, uint32_t>& e) { return e.first < n && e.second < n; };
    // Outgoing edges by point, in edge order: counts, offsets, then a stable fill.
    w.outStart.assign(n + 1, 0);
    for (auto& e : edges)
        if (valid(e)) ++w.outStart[e.first + 1];
    for (size_t i = 0; i < n; ++i) w.outStart[i + 1] += w.outStart[i];
    w.outNext.assign(w.outStart.begin(), w.outStart.end() - 1);
    w.outEdges.resize(w.outStart[n]);
    for (size_t e = 0; e < edges.size(); ++e)
        if (valid(edges[e])) w.outEdges[w.outNext[edges[e].first]++] = uint32_t(e);
    w.outNext.assign(w.outStart.begin(), w.outStart.end() - 1);

    w.used.assign(edges.size(), 0);
    w.inPath.assign(n, -1);
    w.loopPoints.clear();
    w.loopStart.assign(1, 0);
    auto takeEdge = [&](uint32_t from) -> int {
        uint32_t& k = w.outNext[from];
        while (k < w.outStart[from + 1] && w.used[w.outEdges[k]]) ++k;
        if (k == w.outStart[from + 1]) return -1;
        uint32_t e = w.outEdges[k++];
        w.used[e] = 1;
        return int(edges[e].second);
    };
    auto& path = w.path;
    for (size_t e0 = 0; e0 < edges.size(); ++e0) {
        if (w.used[e0] || !valid(edges[e0])) continue;
        w.used[e0] = 1;
        path.assign(1, edges[e0].first);
        w.inPath[edges[e0].first] = 0;
        int cur = int(edges[e0].second);
        while (true) {
            if (w.inPath[cur] >= 0) {
                // Back at a point of this walk: what lies after it is one closed loop.
                size_t k = size_t(w.inPath[cur]);
                w.loopPoints.insert(w.loopPoints.end(), path.begin() + long(k), path.end());
                w.loopStart.push_back(uint32_t(w.loopPoints.size()));
                for (size_t i = k + 1; i < path.size(); ++i) w.inPath[path[i]] = -1;
                path.resize(k + 1);
            } else {
                w.inPath[cur] = int(path.size());
                path.push_back(uint32_t(cur));
            }
            cur = takeEdge(path.back());
            if (cur < 0) break;  // nothing leaves here: the rest of the walk does not close
        }
        for (uint32_t v : path) w.inPath[v] = -1;
    }
}

std::vector<std::vector<uint32_t>> CapTriangulator::loops(const Edges& edges) const {
    findLoops(edges);
    std::vector<std::vector<uint32_t>> result;
    for (size_t k = 0; k + 1 < work_->loopStart.size(); ++k) {
        Span l = work_->loop(k);
        result.emplace_back(l.p, l.p + l.n);
    }
    return result;
}

std::vector<uint32_t> CapTriangulator::triangulate(const Edges& edges) const {
    std::vector<uint32_t> out;
    triangulate(edges, out);
    return out;
}

void CapTriangulator::triangulate(const Edges& edges, std::vector<uint32_t>& out) const {
    out.clear();
    if (planar_.empty()) return;
    dvec2 lo = planar_[0], hi = planar_[0];
    for (dvec2 p : planar_) lo = glm::min(lo, p), hi = glm::max(hi, p);
    double extent = std::max(hi.x - lo.x, hi.y - lo.y);
    Plane2D plane{planar_, extent * extent * 1e-12};

    findLoops(edges);
    Work& w = *work_;
    w.outers.clear();
    w.holes.clear();
    for (size_t k = 0; k + 1 < w.loopStart.size(); ++k) {
        Span loop = w.loop(k);
        if (loop.size() < 3) continue;
        double a = plane.area(loop);
        if (std::fabs(a) <= plane.eps) continue;
        (a > 0 ? w.outers : w.holes).push_back({uint32_t(k), a});
    }
    // Each hole goes to the smallest outer loop around it.
    const uint32_t none = uint32_t(w.outers.size());
    w.holeOwner.assign(w.holes.size(), none);
    w.holeMaxX.resize(w.holes.size());
    for (size_t h = 0; h < w.holes.size(); ++h) {
        Span hole = w.loop(w.holes[h].loop);
        double x = -std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < hole.size(); ++i) x = std::max(x, planar_[hole[i]].x);
        w.holeMaxX[h] = x;
        uint32_t& best = w.holeOwner[h];
        for (size_t o = 0; o < w.outers.size(); ++o)
            if (plane.contains(w.loop(w.outers[o].loop), planar_[hole[0]]) &&
                (best == none || w.outers[o].area < w.outers[best].area))
                best = uint32_t(o);
    }
    for (size_t o = 0; o < w.outers.size(); ++o) {
        w.ownHoles.clear();
        for (size_t h = 0; h < w.holes.size(); ++h)
            if (w.holeOwner[h] == o) w.ownHoles.push_back(uint32_t(h));
        std::sort(w.ownHoles.begin(), w.ownHoles.end(),
                  [&](uint32_t a, uint32_t b) { return w.holeMaxX[a] > w.holeMaxX[b]; });
        Span outer = w.loop(w.outers[o].loop);
        w.poly.assign(outer.p, outer.p + outer.n);
        for (uint32_t h : w.ownHoles) plane.bridge(w.poly, w.loop(w.holes[h].loop), w.joined);
        plane.earClip(w.poly, w.clip, out);
    }
    plane.improve(out, w.edgeOwner);
}

}  // namespace tb
