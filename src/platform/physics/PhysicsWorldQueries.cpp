// Queries: raycast, sphereCast and overlapSphere.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/QueryCallbacks.h"

namespace tb {

bool queryMaySee(const btBroadphaseProxy* proxy, LayerMask mask) {
    // From the layers and roles as last synced, which the record holds beside this: what the
    // narrow phase then finds is checked against the colliders themselves (querySees).
    const ProxyInfo* i = infoOf(proxy);
    if (!i) return false;
    // A body is worth the narrow phase only when one of its colliders could be reported.
    if (i->body) return (i->body->childLayers & mask.bits) != 0;
    return i->role != ProxyRole::Trigger && mask.contains(i->layer) && i->collider;
}

// Accepts null because resolve returns null when it cannot map a hit to a collider. The layer
// tested is the collider's own: if a body has parts on layers 3 and 5, a mask of only 5 reports
// just the second.
bool querySees(const ColliderProxy* cp, LayerMask mask) {
    return cp && !cp->collider->isTrigger && mask.contains(cp->info.layer);
}

// An ignoreMover of zero excludes nobody. infoOf can be dereferenced here because queryMaySee has
// already refused proxies without info.
bool RayCallback::needsCollision(btBroadphaseProxy* proxy) const {
    return queryMaySee(proxy, mask) && !(ignoreMover && infoOf(proxy)->moverId == ignoreMover);
}

btScalar RayCallback::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    // For a compound shape Bullet passes the child's index in m_triangleIndex, which resolve needs
    // to pick the collider.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderProxy* cp = w.resolve(r.m_collisionObject, child);
    // Returning the current fraction leaves the ray's length alone. If a refused child lies at 0.3
    // and a visible one at 0.6, the second is still found.
    if (!querySees(cp, mask)) return m_closestHitFraction;
    hit = cp;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
}

namespace {
// Metres of doubt added in front of a box before an object is passed over as too far: far more
// than Bullet's time-of-impact tolerance, so an object passed over could never have been hit first.
constexpr float kFartherSlack = 0.1f;
}  // namespace

bool SweepCallback::mayHitBeforeClosest(const btBroadphaseProxy& proxy) const {
    // The sphere's box first meets the object's box no earlier than the latest of the times it
    // enters the box's slab on each axis; the shape lies inside its box.
    const btVector3 reach(skipFartherThan, skipFartherThan, skipFartherThan);
    const btVector3 lo = proxy.m_aabbMin - reach, hi = proxy.m_aabbMax + reach;
    const btVector3 d = m_convexToWorld - m_convexFromWorld;
    btScalar enter = 0;
    for (int k = 0; k < 3; ++k) {
        if (d[k] == 0) continue;
        const btScalar a = (lo[k] - m_convexFromWorld[k]) / d[k], b = (hi[k] - m_convexFromWorld[k]) / d[k];
        enter = std::max(enter, std::min(a, b));
    }
    return enter - kFartherSlack / d.length() < m_closestHitFraction;
}

bool SweepCallback::outOfReach(const btBroadphaseProxy& proxy) const {
    // Bullet casts a sphere from where it starts: a convex shape it already overlaps there gives a
    // hit at fraction 0 or none, and either is dropped; one that stays farther than the radius
    // from the whole path is never hit. Both are judged from the object's current pose (the
    // broadphase's box may be a step old), with the same slack as above against the cast's
    // tolerance.
    const auto* o = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    const btCollisionShape* shape = o->getCollisionShape();
    if (!shape || !shape->isConvex()) return false;
    const btScalar within = skipFartherThan - kFartherSlack;
    const btVector3& from = m_convexFromWorld;
    const int type = shape->getShapeType();
    if ((type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE) &&
        within > 0 && (o->getWorldTransform().getOrigin() - from).length2() < within * within)
        return true;  // these are centred on their origin, which lies inside the shape
    btVector3 lo, hi;
    shape->getAabb(o->getWorldTransform(), lo, hi);
    // Wholly inside the sphere: the box's corner farthest from the centre decides.
    btVector3 far = (lo - from).absolute();
    far.setMax((hi - from).absolute());
    if (within > 0 && far.length2() < within * within) return true;
    // Beyond reach: the ball round the box stays clear of the sphere all along the path.
    const btVector3 centre = (lo + hi) * btScalar(0.5), path = m_convexToWorld - from;
    const btScalar length2 = path.length2();
    const btScalar t =
        length2 > 0 ? btClamped((centre - from).dot(path) / length2, btScalar(0), btScalar(1)) : 0;
    const btScalar reach = skipFartherThan + kFartherSlack + (hi - lo).length() * btScalar(0.5);
    return (centre - (from + path * t)).length2() > reach * reach;
}

bool SweepCallback::needsCollision(btBroadphaseProxy* proxy) const {
    if (!queryMaySee(proxy, mask)) return false;
    const ProxyInfo* i = infoOf(proxy);
    return !(ignoreMover && i->moverId == ignoreMover) &&
           !(requireLayerCollide >= 0 && !w.layersCollide(requireLayerCollide, i->layer)) &&
           !(skipFartherThan > 0 && (!mayHitBeforeClosest(*proxy) || outOfReach(*proxy)));
}

btScalar SweepCallback::addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderProxy* cp = w.resolve(r.m_hitCollisionObject, child);
    // A fraction of zero means the shape already overlaps this collider at the start. Such hits
    // are dropped so that the sweep can report what lies ahead.
    if (!querySees(cp, mask) || r.m_hitFraction <= 0) return m_closestHitFraction;
    // The normal must be in world space before it is compared with the sweep direction.
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // For a sweep along +x, a normal of (-1,0,0) gives a negative dot and is kept, while (1,0,0)
    // or a purely sideways normal is skipped.
    if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0) return m_closestHitFraction;  // leaving the surface
    hit = cp;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
}

namespace {

// Dereferences cp, so callers check the callback's hit first.
RaycastHit makeHit(ColliderProxy* cp, vec3 point, vec3 normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.collider = cp->collider;
    h.rigidbody = cp->collider->attachedRigidbody();
    return h;
}

// Holds a single result, so overlapSphere makes a new one for each pair it tests.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorldImpl& w, const btCollisionObject& probe, LayerMask m)
        : w(w), probe(probe), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return queryMaySee(proxy, mask); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet may pass the pair in either order, so the probe's address tells which side, and
        // which child index, belongs to the other object.
        bool probeFirst = w0->getCollisionObject() == &probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderProxy* c = w.resolve(other, probeFirst ? index1 : index0);
        // Bullet can also report points across a small gap, with a positive distance. Exact
        // touching, at zero, counts as overlap.
        if (cp.getDistance() <= 0 && querySees(c, mask)) found = c;
        return 0;
    }
    const PhysicsWorldImpl& w;
    const btCollisionObject& probe;
    LayerMask mask;
    ColliderProxy* found = nullptr;
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(vec3 origin, vec3 direction, float maxDistance,
                                                LayerMask mask) const {
    impl_->ensureBuilt();
    vec3 dir = normalizedOrZero(direction);
    // Written as a negated comparison so that a NaN distance is refused too.
    if (dir == vec3(0) || !(maxDistance > 0)) return std::nullopt;
    maxDistance = std::min(maxDistance, 1e6f);  // an infinite ray overflows the broadphase
    btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
    RayCallback cb(*impl_, from, to, mask);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hit) return std::nullopt;
    // The fraction refers to the clamped length used for the ray's end: 0.2 of 50 gives a distance
    // of 10.
    return makeHit(cb.hit, toGlm(cb.m_hitPointWorld), glm::normalize(toGlm(cb.m_hitNormalWorld)),
                   cb.m_closestHitFraction * maxDistance);
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(vec3 origin, float radius, vec3 direction,
                                                   float maxDistance, LayerMask mask) const {
    impl_->ensureBuilt();
    vec3 dir = normalizedOrZero(direction);
    if (dir == vec3(0) || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
    maxDistance = std::min(maxDistance, 1e6f);
    btSphereShape sphere(radius);
    btTransform from = makeTransform(origin, quat(1, 0, 0, 0)),
                to = makeTransform(origin + dir * maxDistance, quat(1, 0, 0, 0));
    SweepCallback cb(*impl_, from.getOrigin(), to.getOrigin(), mask);
    cb.skipFartherThan = radius;
    impl_->world.convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.hasHit() || !cb.hit) return std::nullopt;
    return makeHit(cb.hit, toGlm(cb.m_hitPointWorld), glm::normalize(toGlm(cb.m_hitNormalWorld)),
                   cb.m_closestHitFraction * maxDistance);
}

// Clears out before any early return, so callers never see old results. The return value is the
// number of colliders left in it.
int PhysicsWorld::overlapSphere(vec3 centre, float radius, LayerMask mask,
                                std::vector<Collider*>& out) const {
    out.clear();
    impl_->ensureBuilt();
    if (!(radius > 0)) return 0;
    btSphereShape sphere(radius);
    // The probe is never added to the world; contactPairTest takes both objects directly.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(makeTransform(centre, quat(1, 0, 0, 0)));
    btVector3 lo = toBt(centre - vec3(radius)), hi = toBt(centre + vec3(radius));
    auto consider = [&](ColliderProxy* cp) {
        if (std::find(out.begin(), out.end(), cp->collider) == out.end()) out.push_back(cp->collider);
    };
    // Walks the world's objects: the broadphase's own box query allocates a stack per call.
    const btCollisionObjectArray& objs = impl_->world.getCollisionObjectArray();
    for (int i = 0; i < objs.size(); ++i) {
        btCollisionObject* o = objs[i];
        btBroadphaseProxy* bpx = o->getBroadphaseHandle();
        // The box test comes before the contact tests, which cost far more.
        if (!bpx || !queryMaySee(bpx, mask) || !TestAabbAgainstAabb2(lo, hi, bpx->m_aabbMin, bpx->m_aabbMax))
            continue;
        const ProxyInfo* info = infoOf(o);
        if (info->body) {
            // Each child of a compound is its own collider: test them one at a time.
            for (ColliderProxy* cp : info->body->children) {
                // queryMaySee passes a body when any one child is visible, so each child still
                // needs its own check.
                if (!querySees(cp, mask)) continue;
                OverlapCallback cb(*impl_, probe, mask);
                btCollisionObject part;
                part.setCollisionShape(cp->shape.get());
                // localPose is relative to the body: with an unrotated body at (10,0,0), a child
                // at (0,2,0) is tested at (10,2,0).
                part.setWorldTransform(o->getWorldTransform() * cp->localPose);
                // Lets resolve map the temporary object back to this child; without info it
                // returns null and found stays unset.
                part.setUserPointer(&cp->info);
                impl_->world.contactPairTest(&probe, &part, cb);
                if (cb.found) consider(cp);
            }
            continue;
        }
        OverlapCallback cb(*impl_, probe, mask);
        impl_->world.contactPairTest(&probe, o, cb);
        if (cb.found) consider(cb.found);
    }
    return int(out.size());
}

}  // namespace tb
