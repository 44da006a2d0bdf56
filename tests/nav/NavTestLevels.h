#pragma once
// Literal test levels built from axis-aligned boxes, as world-space triangles, and the same
// boxes as static colliders when agents are to stand on physics ground.
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/BoxCollider.h"

namespace navtest {

struct Triangles {
    std::vector<tb::vec3> vertices;
    std::vector<int> indices;
    std::vector<std::pair<tb::vec3, tb::vec3>> boxes;  // lowest and highest corner

    Triangles& box(tb::vec3 lo, tb::vec3 hi) {
        boxes.emplace_back(lo, hi);
        int b = int(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        // Outward-facing quads (counter-clockwise seen from outside), two triangles each.
        const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (auto& q : quads)
            for (int t : {q[0], q[1], q[2], q[0], q[2], q[3]}) indices.push_back(b + t);
        return *this;
    }
};

// One static box collider per box of the level.
inline void addColliders(tb::Engine& engine, const Triangles& level) {
    for (auto [lo, hi] : level.boxes) {
        tb::GameObject* go = engine.createObject("Static");
        go->transform().setPosition((lo + hi) * 0.5f);
        go->addComponent<tb::BoxCollider>()->size = hi - lo;
    }
}

// A 20 x 20 m floor whose top is y = 0.
inline Triangles floor20() { return Triangles{}.box({-10, -0.5f, -10}, {10, 0, 10}); }

// The floor with a 12 m wall across it at z = 0: from z < 0 to z > 0 a path must round an end.
inline Triangles wallLevel() { return floor20().box({-6, 0, -0.25f}, {6, 2, 0.25f}); }

// Two platforms with their tops at y = 0, split by a 2 m gap across z = 0.
inline Triangles twoPlatforms() {
    return Triangles{}.box({-5, -0.5f, -10}, {5, 0, -1}).box({-5, -0.5f, 1}, {5, 0, 10});
}

}  // namespace navtest
