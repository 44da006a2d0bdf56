#pragma once
// Bullet result callbacks of the world's queries, shared with the character motor. They apply
// the query rules: trigger colliders are never seen, a collider is seen when its layer is in
// the mask, compound children are resolved one by one. Included only by the physics sources.
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

// Whether a query with this mask may see the collision object at all (children are checked
// one by one when hit).
bool queryMaySee(const btBroadphaseProxy* proxy, LayerMask mask);
bool querySees(const ColliderProxy* cp, LayerMask mask);

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const PhysicsWorldImpl& w, const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestRayResultCallback(from, to), w(w), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override;
    const PhysicsWorldImpl& w;
    LayerMask mask;
    uint64_t ignoreMover = 0;
    ColliderProxy* hit = nullptr;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const PhysicsWorldImpl& w, const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestConvexResultCallback(from, to), w(w), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override;
    const PhysicsWorldImpl& w;
    LayerMask mask;
    uint64_t ignoreMover = 0;
    int requireLayerCollide = -1;  // when set, only objects whose layer collides with this one
    // Radius of the swept sphere, metres; when set, objects whose box the sphere cannot reach
    // before the closest hit so far are passed over (they could not replace it), and so are
    // convex objects the sphere overlaps where it starts (a sphere cast reports nothing it starts
    // in) or never comes near.
    float skipFartherThan = 0;
    ColliderProxy* hit = nullptr;

  private:
    bool mayHitBeforeClosest(const btBroadphaseProxy& proxy) const;
    bool outOfReach(const btBroadphaseProxy& proxy) const;
};

}  // namespace tb
