/*
 * Gives tests a set of independent measurements on a mesh, either as assertion results that
 * explain a failure or as plain numbers to compare. isWellFormed belongs first, since the volume,
 * area and angle functions index positions without a range check.
 */
#pragma once
// Shared checks on triangle meshes: closedness by welded positions, signed volume, degenerate faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "platform/geometry/Mesh.h"

namespace tb::meshcheck {

// Welding is exact: two corners are one point only if all three coordinates compare equal, with no
// tolerance.
inline std::tuple<float, float, float> key(vec3 p) { return {p.x, p.y, p.z}; }

// Every directed edge (by exact position) appears once and its reverse once: closed, manifold,
// consistently wound.
inline ::testing::AssertionResult isClosed(const Mesh& m) {
    std::map<std::tuple<float, float, float>, int> ids;
    // emplace keeps an existing entry, so a repeated position returns its first id and a new one
    // gets the next number: 0, 1, 2 and so on.
    auto id = [&](uint32_t i) { return ids.emplace(key(m.positions.at(i)), int(ids.size())).first->second; };
    // Shared by all submeshes, so a seam between two of them counts as closed.
    std::map<std::pair<int, int>, int> directed;
    for (auto& s : m.submeshes) {
        if (s.size() % 3) return ::testing::AssertionFailure() << "index count not a multiple of 3";
        for (size_t t = 0; t < s.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                int a = id(s[t + e]), b = id(s[t + (e + 1) % 3]);
                if (a == b) return ::testing::AssertionFailure() << "collapsed edge in triangle " << t / 3;
                // A triangle with ids 0, 1, 2 adds the edges 0 to 1, 1 to 2 and 2 to 0; its
                // neighbour across an edge must add the reverse.
                ++directed[{a, b}];
            }
    }
    for (auto& [e, n] : directed) {
        // A count of two means that neighbours are wound against each other or that extra faces
        // share the edge.
        if (n != 1) return ::testing::AssertionFailure() << "edge used " << n << " times in one direction";
        auto it = directed.find({e.second, e.first});
        if (it == directed.end()) {
            vec3 p{};
            for (auto& [k, v] : ids)
                if (v == e.first) p = {std::get<0>(k), std::get<1>(k), std::get<2>(k)};
            return ::testing::AssertionFailure()
                   << "open edge from (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Sums signed tetrahedra from the origin to each triangle; (1,0,0), (0,1,0), (0,0,1) gives 1/6.
// For a closed mesh the origin does not matter, and the result is positive when faces wind
// counter-clockwise seen from outside.
inline double signedVolume(const Mesh& m) {
    double v = 0;
    for (auto& s : m.submeshes)
        for (size_t t = 0; t + 2 < s.size(); t += 3) {
            glm::dvec3 a = m.positions[s[t]], b = m.positions[s[t + 1]], c = m.positions[s[t + 2]];
            v += glm::dot(a, glm::cross(b, c)) / 6.0;
        }
    return v;
}

// Returns infinity for a mesh without triangles.
inline float minTriangleArea(const Mesh& m) {
    float least = INFINITY;
    for (auto& s : m.submeshes)
        for (size_t t = 0; t + 2 < s.size(); t += 3) {
            vec3 a = m.positions[s[t]], b = m.positions[s[t + 1]], c = m.positions[s[t + 2]];
            least = std::min(least, 0.5f * glm::length(glm::cross(b - a, c - a)));
        }
    return least;
}

// Sine of the smallest angle of any triangle: near 0 for a collapsed (collinear) triangle
// whatever its size.
inline double minAngleSine(const Mesh& m) {
    double least = 1;
    for (auto& s : m.submeshes)
        for (size_t t = 0; t + 2 < s.size(); t += 3) {
            glm::dvec3 a = m.positions[s[t]], b = m.positions[s[t + 1]], c = m.positions[s[t + 2]];
            double ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
            double hi = std::max({ab, bc, ca}), lo = std::min({ab, bc, ca}), mid = ab + bc + ca - hi - lo;
            double twice = glm::length(glm::cross(b - a, c - a));
            // The smallest angle lies between the two longest sides, and twice the area is their
            // product times its sine. Sides 3, 4, 5 give 12 / (5 * 4) = 0.6; a triangle shrunk to
            // a point gives 0.
            least = std::min(least, hi > 0 ? twice / (hi * mid) : 0.0);
        }
    return least;
}

// Vertex arrays agree in length and every index is in range.
inline ::testing::AssertionResult isWellFormed(const Mesh& m) {
    // Normals and uvs are optional: an empty array passes.
    if (!m.normals.empty() && m.normals.size() != m.positions.size())
        return ::testing::AssertionFailure() << "normals do not match positions";
    if (!m.uvs.empty() && m.uvs.size() != m.positions.size())
        return ::testing::AssertionFailure() << "uvs do not match positions";
    for (auto& s : m.submeshes)
        for (uint32_t i : s)
            if (i >= m.positions.size())
                return ::testing::AssertionFailure() << "index " << i << " out of range";
    return ::testing::AssertionSuccess();
}

}  // namespace tb::meshcheck
