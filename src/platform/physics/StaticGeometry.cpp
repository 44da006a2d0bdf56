/*
 * Walks the engine's objects, filters out colliders that are triggers, inactive or able to move,
 * and appends the rest to one shared vertex and index list as world-space triangles. Boxes,
 * spheres and capsules go through addBox, while meshes are copied triangle by triangle. Indices
 * count from the start of the shared list, so each shape offsets its own by the vertex count found
 * before it was added.
 */
#include "platform/physics/StaticGeometry.h"

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"

namespace tb {

namespace {

// Appends the 12 triangles of a box given in the object's local frame.
void addBox(const glm::mat4& m, bool flip, vec3 c, vec3 half, std::vector<vec3>& v, std::vector<int>& idx) {
    // Per face: outward normal n and tangents u, v with u x v = n, so corners run counter-clockwise.
    static constexpr int faces[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // Faces don't share corners: a box adds 24 vertices and 36 indices. Odd rows of the table are
    // the negative sides.
    for (int f = 0; f < 6; ++f) {
        int axis = faces[f][0];
        float sign = (f == 1 || f == 3 || f == 5) ? -1.0f : 1.0f;
        vec3 n(0), u(0), w(0);
        n[axis] = sign * half[axis];
        u[faces[f][1]] = half[faces[f][1]];
        w[faces[f][2]] = half[faces[f][2]];
        // Taken before the corners are pushed, so it is the index of this face's first one.
        int base = int(v.size());
        vec3 corners[4] = {c + n - u - w, c + n + u - w, c + n + u + w, c + n - u + w};
        for (vec3 p : corners) v.push_back(vec3(m * vec4(p, 1)));
        int tri[6] = {0, 1, 2, 0, 2, 3};
        // A mirroring transform reverses the winding; swapping the last two corners of both
        // triangles, to 0, 2, 1 and 0, 3, 2, turns them outward again.
        if (flip) std::swap(tri[1], tri[2]), std::swap(tri[4], tri[5]);
        for (int k : tri) idx.push_back(base + k);
    }
}

}  // namespace

void collectStaticGeometry(Engine& engine, std::vector<vec3>& vertices, std::vector<int>& indices) {
    // Results replace whatever the caller's vectors held.
    vertices.clear();
    indices.clear();
    for (auto& go : engine.objects()) {
        if (go->destroyed() || !go->activeInHierarchy()) continue;
        for (auto& comp : go->components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || c->destroyed() || !c->enabled() || c->isTrigger) continue;
            // The parent search also drops ordinary colliders carried by a character, which would
            // otherwise be baked in where the character happens to stand.
            if (c->shapeKind() == ColliderShape::Character || c->attachedRigidbody() ||
                go->getComponentInParent<CharacterController>())
                continue;  // moves, so it is not level geometry
            const Transform& t = go->transform();
            glm::mat4 m = t.localToWorld();
            // A negative determinant means an odd number of mirrored axes: scale (-1, 1, 1) flips,
            // (-1, -1, 1) does not.
            bool flip = glm::determinant(glm::mat3(m)) < 0;
            switch (c->shapeKind()) {
                case ColliderShape::Box: {
                    auto* b = static_cast<BoxCollider*>(c);
                    addBox(m, flip, b->center, glm::abs(b->size) * 0.5f, vertices, indices);
                    break;
                }
                case ColliderShape::Sphere: {
                    auto* s = static_cast<SphereCollider*>(c);
                    addBox(m, flip, s->center, vec3(std::abs(s->radius)), vertices, indices);
                    break;
                }
                case ColliderShape::Capsule: {
                    auto* s = static_cast<CapsuleCollider*>(c);
                    vec3 half(std::abs(s->radius));
                    // The half extent along the axis is at least the radius, since a capsule can't
                    // be shorter than its sphere. Height 2 and radius 0.5 along y give (0.5, 1,
                    // 0.5); height 0.6 gives 0.5 on y.
                    half[std::clamp(s->direction, 0, 2)] =
                        std::max(std::abs(s->height) * 0.5f, std::abs(s->radius));
                    addBox(m, flip, s->center, half, vertices, indices);
                    break;
                }
                case ColliderShape::Mesh: {
                    auto mesh = static_cast<MeshCollider*>(c)->sharedMesh();
                    if (!mesh) break;
                    int base = int(vertices.size());
                    for (vec3 p : mesh->positions) vertices.push_back(vec3(m * vec4(p, 1)));
                    size_t n = mesh->positions.size();
                    for (auto& sub : mesh->submeshes)
                        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                            // Tested before base is added, as a bad index could otherwise land on
                            // another collider's vertices.
                            if (sub[i] >= n || sub[i + 1] >= n || sub[i + 2] >= n) continue;  // damaged index
                            indices.push_back(base + int(sub[i]));
                            indices.push_back(base + int(flip ? sub[i + 2] : sub[i + 1]));
                            indices.push_back(base + int(flip ? sub[i + 1] : sub[i + 2]));
                        }
                    break;
                }
                // Filtered out above, so this case is here just to name the remaining kind.
                case ColliderShape::Character:
                    break;
            }
        }
    }
}

}  // namespace tb
