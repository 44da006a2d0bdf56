// Registration of colliders and rigid bodies with the world, and the broadphase pair filter.
#include <algorithm>
#include <cassert>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

namespace {

bool isMoving(const ProxyInfo& i) {
    return i.role != ProxyRole::Static && !(i.role == ProxyRole::Trigger && !i.moverId);
}

// Broadphase groups: what cannot move gets Bullet's static group, masked from itself, so two
// such boxes are turned away by the bits of the proxies the broadphase has just met, before any
// record is read. A pile of level geometry is thousands of such overlaps per box added.
constexpr int kFixedGroup = btBroadphaseProxy::StaticFilter;
constexpr int kFixedMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
constexpr int kMovingGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMovingMask = btBroadphaseProxy::AllFilter;

class PairFilter : public btOverlapFilterCallback {
  public:
    PairFilter(const PhysicsWorldImpl& w, int64_t& checks) : w_(w), checks_(checks) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        ++checks_;
        const ProxyInfo* a = infoOf(p0);
        const ProxyInfo* b = infoOf(p1);
        return a && b && w_.pairAllowed(*a, *b);
    }

  private:
    const PhysicsWorldImpl& w_;
    int64_t& checks_;
};

}  // namespace

std::unique_ptr<btOverlapFilterCallback> makePairFilter(PhysicsWorldImpl& w) {
    return std::make_unique<PairFilter>(w, w.stats.pairChecks);
}

void PhysicsWorld::addCollider(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::removeCollider(Collider& c) { impl_->removeCollider(c); }
void PhysicsWorld::dropCollider(Collider& c) { impl_->dropCollider(c); }
void PhysicsWorld::addRigidbody(Rigidbody& rb) { impl_->addBody(rb); }
void PhysicsWorld::removeRigidbody(Rigidbody& rb) { impl_->removeBody(rb); }
void PhysicsWorld::dropRigidbody(Rigidbody& rb) { impl_->dropBody(rb); }

namespace {

// Takes the record `p` out of its list, keeping the order of the rest (the order colliders
// and bodies are synced in is the order Bullet meets them) and their places up to date.
template <class T>
std::unique_ptr<T> takeRecord(std::vector<std::unique_ptr<T>>& from, const T* p) {
    const size_t at = p->index;
    assert(at < from.size() && from[at].get() == p && "a record is in the list its place names");
    std::unique_ptr<T> taken = std::move(from[at]);
    from.erase(from.begin() + std::ptrdiff_t(at));
    for (size_t i = at; i < from.size(); ++i) from[i]->index = uint32_t(i);
    return taken;
}

template <class T>
T* appendRecord(std::vector<std::unique_ptr<T>>& to, std::unique_ptr<T> p) {
    p->index = uint32_t(to.size());
    to.push_back(std::move(p));
    return to.back().get();
}

// Moves the record `p` to the end of another list.
template <class T>
T* moveRecord(std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to, const T* p) {
    return appendRecord(to, takeRecord(from, p));
}

}  // namespace

ColliderProxy* PhysicsWorldImpl::addCollider(Collider& c) {
    if (c.proxy_) return c.proxy_;
    ColliderProxy* cp = nullptr;
    if (c.kept_) {
        cp = moveRecord(parkedColliders, colliders, c.kept_);
        c.kept_ = nullptr;
        cp->parkedFor = nullptr;
    } else {
        cp = appendRecord(colliders, std::make_unique<ColliderProxy>());
        cp->go = &c.gameObject();
    }
    cp->collider = &c;
    // A fresh serial: touches from before the collider was disabled end, later ones are new.
    cp->serial = nextSerial++;
    c.proxy_ = cp;
    markPending(*cp);
    ++epoch;
    if (c.shapeKind() == ColliderShape::Character) relookSubtree(c.gameObject(), true);  // they move with it
    return cp;
}

void PhysicsWorldImpl::removeCollider(Collider& c) {
    ColliderProxy* cp = c.proxy_;
    if (!cp) return;
    unmarkPending(*cp);
    setListens(*cp, false);
    detach(*cp);
    c.proxy_ = nullptr;
    cp->collider = nullptr;
    // Pairs being delivered point at the record: parked, it outlives the delivery.
    cp->parkedFor = &c;
    cp->ownersKnown = cp->hooksKnown = false;
    cp->owner = nullptr;
    cp->attached = nullptr;
    cp->bodyObject = nullptr;
    cp->lastPos = vec3(NAN);
    cp->lastRot = quat(NAN, NAN, NAN, NAN);
    c.kept_ = moveRecord(colliders, parkedColliders, cp);
    ++epoch;
    if (c.shapeKind() == ColliderShape::Character) relookSubtree(c.gameObject(), true);
}

void PhysicsWorldImpl::dropCollider(Collider& c) {
    ColliderProxy* cp = c.kept_;
    if (!cp) return;
    c.kept_ = nullptr;
    cp->parkedFor = nullptr;
    std::unique_ptr<ColliderProxy> taken = takeRecord(parkedColliders, cp);
    if (delivering) retired.push_back(std::move(taken));
}

BodyProxy* PhysicsWorldImpl::addBody(Rigidbody& rb) {
    if (rb.proxy_) return rb.proxy_;
    BodyProxy* bp = nullptr;
    if (rb.kept_) {
        bp = moveRecord(parkedBodies, bodies, rb.kept_);
        rb.kept_ = nullptr;
        bp->parkedFor = nullptr;
    } else {
        bp = appendRecord(bodies, std::make_unique<BodyProxy>());
        bp->world = this;
        bp->rb = &rb;
        bp->go = &rb.gameObject();
        btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &bp->empty, btVector3(1, 1, 1));
        bp->body.emplace(ci);
        bp->body->setUserPointer(&bp->info);
        bp->info.body = bp;
    }
    bp->serial = nextSerial++;
    bp->info.moverId = bp->serial;
    bp->body->setWorldTransform(makeTransform(rb.transform().position(), rb.transform().rotation()));
    bp->body->setInterpolationWorldTransform(bp->body->getWorldTransform());
    rb.proxy_ = bp;
    markPending(*bp);
    relookSubtree(rb.gameObject(), true);  // its colliders, and those below it, become its parts
    bodyOrderDirty = true;
    ++epoch;
    return bp;
}

void PhysicsWorldImpl::removeBody(Rigidbody& rb) {
    BodyProxy* bp = rb.proxy_;
    if (!bp) return;
    unmarkPending(*bp);
    rb.velocity_ = toGlm(bp->body->getLinearVelocity());
    rb.angularVelocity_ = toGlm(bp->body->getAngularVelocity());
    bodyLeaving(*bp);
    if (bp->inWorld) {
        wakeAround(*bp->body);
        removeObject(*bp->body, true);
        bp->inWorld = false;
    }
    for (ColliderProxy* cp : bp->children) {
        cp->body = nullptr;
        cp->childIndex = -1;
    }
    bp->children.clear();
    bp->childLayers = 0;
    while (bp->compound.getNumChildShapes() > 0)
        bp->compound.removeChildShapeByIndex(bp->compound.getNumChildShapes() - 1);
    // Parked: its children's shapes may go while it waits. Enabling re-applies every setting.
    bp->body->setCollisionShape(&bp->empty);
    bp->direct = false;
    bp->settingsApplied = false;
    bp->lastPos = vec3(NAN);
    bp->lastRot = quat(NAN, NAN, NAN, NAN);
    bp->parkedFor = &rb;
    rb.proxy_ = nullptr;
    rb.kept_ = moveRecord(bodies, parkedBodies, bp);
    relookSubtree(rb.gameObject(), true);
    std::erase(reshaped, bp);
    ++epoch;
}

void PhysicsWorldImpl::dropBody(Rigidbody& rb) {
    BodyProxy* bp = rb.kept_;
    if (!bp) return;
    rb.kept_ = nullptr;
    takeRecord(parkedBodies, bp);
}

void PhysicsWorldImpl::addObject(btCollisionObject& o, bool body) {
    // Beyond the groups, filtering is done by PairFilter and the query callbacks. A change of
    // role or mover re-adds the object, so its group always matches its record.
    if (body) {
        world.addRigidBody(static_cast<btRigidBody*>(&o), kMovingGroup, kMovingMask);
        applyGravity(*infoOf(&o)->body);
    } else if (isMoving(*infoOf(&o))) {
        world.addCollisionObject(&o, kMovingGroup, kMovingMask);
    } else {
        world.addCollisionObject(&o, kFixedGroup, kFixedMask);
    }
}

void PhysicsWorldImpl::removeObject(btCollisionObject& o, bool body) {
    if (body)
        world.removeRigidBody(static_cast<btRigidBody*>(&o));
    else
        world.removeCollisionObject(&o);
}

bool PhysicsWorldImpl::pairAllowed(const ProxyInfo& a, const ProxyInfo& b) const {
    // Cheapest first: the broadphase asks for every overlapping pair of boxes, and in a crowd
    // most of them are limbs of layers that ignore each other.
    if (!layersCollide(a.layer, b.layer)) return false;
    if (a.moverId && a.moverId == b.moverId) return false;  // parts of one body or character
    // Two things that cannot move: the broadphase groups turn these away before the call.
    if (!isMoving(a) && !isMoving(b)) return false;
    // A body without solid colliders (triggers only, or none) touches nothing. Bullet would
    // pair its empty shape with everything around, and a kinematic one wakes what it pairs with.
    if ((a.body && a.body->children.empty()) || (b.body && b.body->children.empty())) return false;
    if (a.role != ProxyRole::Trigger && b.role != ProxyRole::Trigger)
        return a.role == ProxyRole::Dynamic || b.role == ProxyRole::Dynamic;
    return true;
}

ColliderProxy* PhysicsWorldImpl::resolve(const btCollisionObject* o, int childIndex) const {
    const ProxyInfo* i = infoOf(o);
    if (!i) return nullptr;
    if (i->collider) return i->collider;
    if (i->body && i->body->direct && !i->body->children.empty()) return i->body->children[0];
    if (i->body && childIndex >= 0 && size_t(childIndex) < i->body->children.size())
        return i->body->children[size_t(childIndex)];
    return nullptr;
}

}  // namespace tb
