// Collision shapes built from colliders, rigid bodies' compound shapes, mass and inertia.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

namespace {

// Smallest positive mass of a dynamic body, kilograms (zero would make Bullet treat it as static).
constexpr float kMinMass = 1e-4f;

}  // namespace

// Replaces the collider's shape with one built from `k`. The caller detaches the proxy first, as
// syncCollider does, because the old shape is freed here while a compound or collision object
// could still point at it. The shape goes before the triangles it reads. A mesh that yields
// nothing leaves `shape` null but `built` true, so it is not tried again until the key changes.
void PhysicsWorldImpl::buildShape(ColliderProxy& cp, const ShapeKey& k) {
    cp.shape.reset();
    cp.triangles.reset();
    cp.key = k;
    cp.built = true;
    vec3 s = k.scale;
    switch (k.kind) {
        case ColliderShape::Box: {
            // Half extents: a size of 2 under scale 3 gives 3, and a flat side of 0 becomes 1e-4.
            vec3 half = glm::max(glm::abs(k.dims) * s * 0.5f, vec3(1e-4f));
            cp.shape = std::make_unique<btBoxShape>(toBt(half));
            break;
        }
        case ColliderShape::Sphere:
            // A sphere cannot stretch, so the largest axis wins: radius 0.5 under scale (1, 2, 3)
            // gives 1.5.
            cp.shape = std::make_unique<btSphereShape>(
                std::max(std::abs(k.dims.x) * std::max({s.x, s.y, s.z}), 1e-4f));
            break;
        case ColliderShape::Capsule:
        case ColliderShape::Character: {
            int axis = k.kind == ColliderShape::Character ? 1 : k.direction;
            float radialScale = axis == 0   ? std::max(s.y, s.z)
                                : axis == 1 ? std::max(s.x, s.z)
                                            : std::max(s.x, s.y);
            float r = std::max(std::abs(k.dims.x) * radialScale, 1e-4f);
            float h = std::abs(k.dims.y) * s[axis];
            // Bullet's capsule height leaves out the caps: height 2 with radius 0.5 gives 1, and
            // height 0.8 gives 0, which is a plain sphere.
            float cyl = std::max(h - 2 * r, 0.0f);
            if (axis == 0)
                cp.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                cp.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                cp.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ColliderShape::Mesh: {
            const Mesh* mesh = k.mesh;
            if (!mesh || mesh->positions.empty()) break;
            if (k.hull) {
                auto hull = std::make_unique<btConvexHullShape>();
                // Scale is baked into the points; `false` puts off the bounds update until all of
                // them are in.
                for (const vec3& p : mesh->positions) hull->addPoint(toBt(p * s), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                cp.shape = std::move(hull);
                break;
            }
            // The mesh's own indexed arrays: no per-triangle vertex search.
            auto tris = std::make_unique<TriangleArrays>();
            size_t n = mesh->positions.size();
            tris->positions.resize(n);
            for (size_t i = 0; i < n; ++i) tris->positions[i] = mesh->positions[i] * s;
            size_t total = 0;
            // Rounds down to whole triangles, as the loop below does: 7 indices count as 6.
            for (auto& sub : mesh->submeshes) total += sub.size() / 3 * 3;
            tris->indices.reserve(total);
            for (auto& sub : mesh->submeshes)
                for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                    if (sub[i] >= n || sub[i + 1] >= n || sub[i + 2] >= n) continue;  // damaged index
                    for (size_t k = 0; k < 3; ++k) tris->indices.push_back(int(sub[i + k]));
                }
            if (tris->indices.empty()) break;
            btIndexedMesh part;
            part.m_numTriangles = int(tris->indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(tris->indices.data());
            part.m_triangleIndexStride = 3 * int(sizeof(int));
            part.m_numVertices = int(n);
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(&tris->positions[0].x);
            part.m_vertexStride = int(sizeof(vec3));
            tris->arrays.addIndexedMesh(part, PHY_INTEGER);
            cp.shape = std::make_unique<btBvhTriangleMeshShape>(&tris->arrays, true);
            // Bullet keeps pointers into these arrays, so they must live, unresized, as long as
            // the shape. Moving the owning pointer leaves them where they are.
            cp.triangles = std::move(tris);
            break;
        }
    }
}

// Takes the collider out of its body or the world but keeps its shape and object. The compound
// must be rebuilt while the old shape still exists.
void PhysicsWorldImpl::detach(ColliderProxy& cp) {
    if (cp.body) {
        BodyProxy* bp = cp.body;
        std::erase(bp->children, &cp);
        cp.body = nullptr;
        cp.childIndex = -1;
        rebuildCompound(*bp);
    }
    if (cp.inWorld) {
        // The woken region is read from the broadphase box, which is gone after the removal.
        if (!cp.trigger) wakeAround(*cp.object);  // what rested on it falls
        removeObject(*cp.object, false);
        cp.inWorld = false;
    }
}

void PhysicsWorldImpl::rebuildCompound(BodyProxy& bp) {
    ++epoch;  // lookups over the body's colliders are out of date
    while (bp.compound.getNumChildShapes() > 0)
        bp.compound.removeChildShapeByIndex(bp.compound.getNumChildShapes() - 1);
    std::erase_if(bp.children, [](ColliderProxy* c) { return !c->shape; });
    for (size_t i = 0; i < bp.children.size(); ++i) {
        bp.compound.addChildShape(bp.children[i]->localPose, bp.children[i]->shape.get());
        // The same index in both lists lets resolve turn a contact's child index back into its
        // collider.
        bp.children[i]->childIndex = int(i);
    }
    noteChildLayers(bp);
    // A lone centred child is used as it is: Bullet sweeps (continuous detection) only convex shapes.
    bp.direct = bp.children.size() == 1 && bp.children[0]->localPose == btTransform::getIdentity() &&
                bp.children[0]->shape->isConvex();
    btCollisionShape* shape = bp.children.empty() ? static_cast<btCollisionShape*>(&bp.empty)
                              : bp.direct         ? bp.children[0]->shape.get()
                                                  : static_cast<btCollisionShape*>(&bp.compound);
    bool wasIn = bp.inWorld;
    if (wasIn) {
        wakeAround(*bp.body);  // the old shape may have held others up
        removeObject(*bp.body, true);
    }
    // Mass and sweep radius are worked out from the body's current shape, so it is set before
    // both.
    bp.body->setCollisionShape(shape);
    updateMass(bp);
    applyCcd(bp);
    if (wasIn) addObject(*bp.body, true);
}

void PhysicsWorldImpl::noteChildLayers(BodyProxy& bp) {
    bp.childLayers = 0;
    // The mask keeps the shift within 32 bits: layer 3 sets the bit worth 8.
    for (const ColliderProxy* c : bp.children) bp.childLayers |= 1u << (c->info.layer & 31);
}

void PhysicsWorldImpl::applyCcd(BodyProxy& bp) {
    // Zero turns sweeping off in Bullet.
    float r = 0;
    if (bp.ccd != CollisionDetectionMode::Discrete && !bp.children.empty()) {
        btVector3 lo, hi;
        bp.body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        r = std::max(std::min({half.x(), half.y(), half.z()}), 1e-3f);
    }
    // Sweeps start once a step moves the body further than its smallest half size.
    bp.body->setCcdMotionThreshold(r);
    // Half sizes of 0.5, 0.1 and 2 give a threshold of 0.1 and a swept radius of 0.09.
    bp.body->setCcdSweptSphereRadius(r * 0.9f);
}

void PhysicsWorldImpl::updateMass(BodyProxy& bp) {
    btRigidBody& b = *bp.body;
    if (bp.kinematic) {
        b.setMassProps(0, btVector3(0, 0, 0));
    } else {
        float m = std::max(bp.rb->mass, kMinMass);
        btVector3 inertia(0, 0, 0);
        // The empty shape gives no useful inertia, so a sphere stands in: mass 10 gives 1 on each
        // axis.
        if (bp.children.empty())
            inertia = btVector3(1, 1, 1) * (0.4f * m * 0.25f);  // a 0.5 m sphere
        else
            bp.body->getCollisionShape()->calculateLocalInertia(m, inertia);
        b.setMassProps(m, inertia);
        wakeBody(bp);  // a new mass, shape or kind changes how it moves
    }
    // The world-space tensor is derived from the local inertia just set, and would otherwise stay
    // stale.
    b.updateInertiaTensor();
    // The unclamped mass is kept because settingsAsApplied compares it with the component's.
    // Storing 1e-4 for a mass of 0 would look like a change at every sync.
    bp.mass = bp.rb->mass;
}

}  // namespace tb
