#include "platform/geometry/CapTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace tb {

namespace {

using glm::dvec2;
using Polygon = std::vector<uint32_t>;

double cross(dvec2 o, dvec2 a, dvec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

struct Plane2D {
    const std::vector<dvec2>& pts;
    double eps;  // twice-areas at or below this count as zero

    dvec2 at(uint32_t i) const { return pts[i]; }

    double area(const Polygon& p) const {
        double a = 0;
        for (size_t i = 0, n = p.size(); i < n; ++i) {
            dvec2 u = pts[p[i]], v = pts[p[(i + 1) % n]];
            a += u.x * v.y - v.x * u.y;
        }
        return a * 0.5;
    }

    // Even-odd rule.
    bool contains(const Polygon& p, dvec2 q) const {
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
    // rightmost point to a point of the outer polygon it can see.
    bool bridge(Polygon& outer, const Polygon& hole) const {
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

        Polygon joined;
        joined.reserve(n + hole.size() + 2);
        joined.insert(joined.end(), outer.begin(), outer.begin() + long(pi) + 1);
        for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mi + k) % hole.size()]);
        joined.insert(joined.end(), outer.begin() + long(pi), outer.end());
        outer = std::move(joined);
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

    // Flips the shared edge of a sliver and its neighbour wherever the two new triangles have a
    // larger smallest angle. Ear clipping leaves slivers along the runs of nearly collinear cut
    // points that a flat face of the mesh gives; flipping turns them into proper triangles.
    void improve(std::vector<uint32_t>& tris) const {
        const size_t count = tris.size() / 3;
        if (count < 2) return;
        std::unordered_map<uint64_t, size_t> edgeOwner;  // directed edge -> triangle*3 + corner
        auto key = [](uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; };
        auto index = [&](size_t t) {
            for (int k = 0; k < 3; ++k)
                edgeOwner[key(tris[3 * t + k], tris[3 * t + (k + 1) % 3])] = 3 * t + size_t(k);
        };
        edgeOwner.reserve(tris.size());
        for (size_t t = 0; t < count; ++t) index(t);
        // Each flip strictly raises the smaller of the two smallest angles; the cap keeps a
        // damaged loop from cycling.
        const size_t maxFlips = 8 * count + 16;
        size_t flips = 0;
        bool changed = true;
        while (changed && flips < maxFlips) {
            changed = false;
            for (size_t t = 0; t < count && flips < maxFlips; ++t) {
                if (minAngleSin(at(tris[3 * t]), at(tris[3 * t + 1]), at(tris[3 * t + 2])) >= kSliverSine)
                    continue;
                for (int k = 0; k < 3; ++k) {
                    uint32_t a = tris[3 * t + k], b = tris[3 * t + (k + 1) % 3],
                             c = tris[3 * t + (k + 2) % 3];
                    auto it = edgeOwner.find(key(b, a));
                    if (it == edgeOwner.end()) continue;
                    size_t u = it->second / 3, j = it->second % 3;
                    if (u == t) continue;
                    uint32_t d = tris[3 * u + (j + 2) % 3];
                    dvec2 pa = at(a), pb = at(b), pc = at(c), pd = at(d);
                    // The new diagonal c-d must lie inside the quad a, d, b, c.
                    if (cross(pc, pa, pd) <= eps || cross(pd, pb, pc) <= eps) continue;
                    double before = std::min(minAngleSin(pa, pb, pc), minAngleSin(pb, pa, pd));
                    double after = std::min(minAngleSin(pc, pa, pd), minAngleSin(pd, pb, pc));
                    if (after <= before * (1 + 1e-9) + 1e-12) continue;
                    for (size_t v : {t, u})
                        for (int m = 0; m < 3; ++m)
                            edgeOwner.erase(key(tris[3 * v + m], tris[3 * v + (m + 1) % 3]));
                    tris[3 * t] = c, tris[3 * t + 1] = a, tris[3 * t + 2] = d;
                    tris[3 * u] = d, tris[3 * u + 1] = b, tris[3 * u + 2] = c;
                    index(t);
                    index(u);
                    ++flips;
                    changed = true;
                    break;  // triangle t is new; it is looked at again in the next pass
                }
            }
        }
    }

    void earClip(const Polygon& poly, std::vector<uint32_t>& out) const {
        size_t n = poly.size();
        if (n < 3) return;
        std::vector<size_t> prev(n), next(n);
        for (size_t i = 0; i < n; ++i) {
            prev[i] = (i + n - 1) % n;
            next[i] = (i + 1) % n;
        }
        // Only corners that are not strictly convex can lie inside an ear.
        std::vector<char> reflex(n);
        auto updateReflex = [&](size_t i) {
            reflex[i] = cross(at(poly[prev[i]]), at(poly[i]), at(poly[next[i]])) <= eps;
        };
        for (size_t i = 0; i < n; ++i) updateReflex(i);
        auto isEar = [&](size_t i) {
            if (reflex[i]) return false;
            dvec2 a = at(poly[prev[i]]), b = at(poly[i]), c = at(poly[next[i]]);
            for (size_t j = next[next[i]]; j != prev[i]; j = next[j]) {
                if (!reflex[j]) continue;
                dvec2 q = at(poly[j]);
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
            next[prev[cur]] = next[cur];
            prev[next[cur]] = prev[cur];
            updateReflex(prev[cur]);
            updateReflex(next[cur]);
            cur = prev[cur];
            --left;
            sinceClip = 0;
        }
        out.insert(out.end(), {poly[prev[cur]], poly[cur], poly[next[cur]]});
    }
};

}  // namespace

CapTriangulator::CapTriangulator(vec3 normal) {
    vec3 n = glm::normalize(normal);
    vec3 helper = std::fabs(n.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    e1_ = glm::normalize(glm::cross(helper, n));
    e2_ = glm::cross(n, e1_);
}

uint32_t CapTriangulator::addPoint(vec3 p) {
    points_.push_back(p);
    planar_.emplace_back(glm::dot(glm::dvec3(p), glm::dvec3(e1_)), glm::dot(glm::dvec3(p), glm::dvec3(e2_)));
    return uint32_t(points_.size() - 1);
}

std::vector<std::vector<uint32_t>> CapTriangulator::loops(
    const std::vector<std::pair<uint32_t, uint32_t>>& edges) const {
    const size_t n = points_.size();
    std::vector<std::vector<size_t>> outgoing(n);
    for (size_t e = 0; e < edges.size(); ++e)
        if (edges[e].first < n && edges[e].second < n) outgoing[edges[e].first].push_back(e);
    std::vector<bool> used(edges.size(), false);
    std::vector<int> inPath(n, -1);
    std::vector<std::vector<uint32_t>> result;
    auto takeEdge = [&](uint32_t from) -> int {
        for (size_t e : outgoing[from])
            if (!used[e]) {
                used[e] = true;
                return int(edges[e].second);
            }
        return -1;
    };
    for (size_t e0 = 0; e0 < edges.size(); ++e0) {
        if (used[e0] || edges[e0].first >= n || edges[e0].second >= n) continue;
        used[e0] = true;
        std::vector<uint32_t> path{edges[e0].first};
        inPath[edges[e0].first] = 0;
        int cur = int(edges[e0].second);
        while (true) {
            if (inPath[cur] >= 0) {
                // Back at a point of this walk: what lies after it is one closed loop.
                size_t k = size_t(inPath[cur]);
                result.emplace_back(path.begin() + long(k), path.end());
                for (size_t i = k + 1; i < path.size(); ++i) inPath[path[i]] = -1;
                path.resize(k + 1);
            } else {
                inPath[cur] = int(path.size());
                path.push_back(uint32_t(cur));
            }
            cur = takeEdge(path.back());
            if (cur < 0) break;  // nothing leaves here: the rest of the walk does not close
        }
        for (uint32_t v : path) inPath[v] = -1;
    }
    return result;
}

std::vector<uint32_t> CapTriangulator::triangulate(
    const std::vector<std::pair<uint32_t, uint32_t>>& edges) const {
    std::vector<uint32_t> out;
    if (planar_.empty()) return out;
    dvec2 lo = planar_[0], hi = planar_[0];
    for (dvec2 p : planar_) lo = glm::min(lo, p), hi = glm::max(hi, p);
    double extent = std::max(hi.x - lo.x, hi.y - lo.y);
    Plane2D plane{planar_, extent * extent * 1e-12};

    std::vector<Polygon> outers, holes;
    std::vector<double> outerArea;
    for (auto& loop : loops(edges)) {
        if (loop.size() < 3) continue;
        double a = plane.area(loop);
        if (std::fabs(a) <= plane.eps) continue;
        if (a > 0) {
            outers.push_back(std::move(loop));
            outerArea.push_back(a);
        } else {
            holes.push_back(std::move(loop));
        }
    }
    // Each hole goes to the smallest outer loop around it.
    std::vector<std::vector<size_t>> holesOf(outers.size());
    for (size_t h = 0; h < holes.size(); ++h) {
        size_t best = outers.size();
        for (size_t o = 0; o < outers.size(); ++o)
            if (plane.contains(outers[o], planar_[holes[h][0]]) &&
                (best == outers.size() || outerArea[o] < outerArea[best]))
                best = o;
        if (best < outers.size()) holesOf[best].push_back(h);
    }
    for (size_t o = 0; o < outers.size(); ++o) {
        auto maxX = [&](size_t h) {
            double x = -std::numeric_limits<double>::infinity();
            for (uint32_t i : holes[h]) x = std::max(x, planar_[i].x);
            return x;
        };
        std::sort(holesOf[o].begin(), holesOf[o].end(),
                  [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
        Polygon poly = outers[o];
        for (size_t h : holesOf[o]) plane.bridge(poly, holes[h]);
        plane.earClip(poly, out);
    }
    plane.improve(out);
    return out;
}

}  // namespace tb
