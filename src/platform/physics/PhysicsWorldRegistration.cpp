// Registration of colliders and rigid bodies with the world, and the broadphase pair filter.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

namespace {

bool isMoving(const ProxyInfo& i) {
    return i.role != ProxyRole::Static && !(i.role == ProxyRole::Trigger && !i.moverId);
}

class PairFilter : public btOverlapFilterCallback {
  public:
    explicit PairFilter(const PhysicsWorldImpl& w) : w_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ProxyInfo* a = infoOf(p0);
        const ProxyInfo* b = infoOf(p1);
        return a && b && w_.pairAllowed(*a, *b);
    }

  private:
    const PhysicsWorldImpl& w_;
};

}  // namespace

std::unique_ptr<btOverlapFilterCallback> makePairFilter(const PhysicsWorldImpl& w) {
    return std::make_unique<PairFilter>(w);
}

void PhysicsWorld::addCollider(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::removeCollider(Collider& c) { impl_->removeCollider(c); }
void PhysicsWorld::addRigidbody(Rigidbody& rb) { impl_->addBody(rb); }
void PhysicsWorld::removeRigidbody(Rigidbody& rb) { impl_->removeBody(rb); }

ColliderProxy* PhysicsWorldImpl::addCollider(Collider& c) {
    if (c.proxy_) return c.proxy_;
    auto cp = std::make_unique<ColliderProxy>();
    cp->collider = &c;
    cp->go = &c.gameObject();
    cp->serial = nextSerial++;
    c.proxy_ = cp.get();
    colliders.push_back(std::move(cp));
    structureDirty = true;
    ++epoch;
    return c.proxy_;
}

void PhysicsWorldImpl::removeCollider(Collider& c) {
    ColliderProxy* cp = c.proxy_;
    if (!cp) return;
    detach(*cp);
    c.proxy_ = nullptr;
    cp->collider = nullptr;
    auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& p) { return p.get() == cp; });
    // Pairs being delivered point at the proxy: it is kept until the delivery ends.
    if (delivering) retired.push_back(std::move(*it));
    colliders.erase(it);
    structureDirty = true;
    ++epoch;
}

BodyProxy* PhysicsWorldImpl::addBody(Rigidbody& rb) {
    if (rb.proxy_) return rb.proxy_;
    auto bp = std::make_unique<BodyProxy>();
    bp->world = this;
    bp->rb = &rb;
    bp->go = &rb.gameObject();
    bp->serial = nextSerial++;
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &bp->empty, btVector3(1, 1, 1));
    bp->body = std::make_unique<btRigidBody>(ci);
    bp->body->setUserPointer(&bp->info);
    bp->info.body = bp.get();
    bp->info.moverId = bp->serial;
    bp->body->setWorldTransform(makeTransform(rb.transform().position(), rb.transform().rotation()));
    bp->body->setInterpolationWorldTransform(bp->body->getWorldTransform());
    rb.proxy_ = bp.get();
    bodies.push_back(std::move(bp));
    structureDirty = true;
    ++epoch;
    return rb.proxy_;
}

void PhysicsWorldImpl::removeBody(Rigidbody& rb) {
    BodyProxy* bp = rb.proxy_;
    if (!bp) return;
    rb.velocity_ = toGlm(bp->body->getLinearVelocity());
    rb.angularVelocity_ = toGlm(bp->body->getAngularVelocity());
    bodyLeaving(*bp);
    if (bp->inWorld) {
        wakeAround(*bp->body);
        removeObject(*bp->body, true);
    }
    for (ColliderProxy* cp : bp->children) {
        cp->body = nullptr;
        cp->childIndex = -1;
    }
    while (bp->compound.getNumChildShapes() > 0)
        bp->compound.removeChildShapeByIndex(bp->compound.getNumChildShapes() - 1);
    rb.proxy_ = nullptr;
    std::erase_if(bodies, [&](auto& p) { return p.get() == bp; });
    structureDirty = true;
    ++epoch;
}

void PhysicsWorldImpl::addObject(btCollisionObject& o, bool body) {
    // Filtering is done by PairFilter and the query callbacks; Bullet's own group test must pass.
    if (body) {
        world.addRigidBody(static_cast<btRigidBody*>(&o), btBroadphaseProxy::DefaultFilter,
                           btBroadphaseProxy::AllFilter);
        applyGravity(*infoOf(&o)->body);
    } else
        world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorldImpl::removeObject(btCollisionObject& o, bool body) {
    if (body)
        world.removeRigidBody(static_cast<btRigidBody*>(&o));
    else
        world.removeCollisionObject(&o);
}

bool PhysicsWorldImpl::pairAllowed(const ProxyInfo& a, const ProxyInfo& b) const {
    if (a.moverId && a.moverId == b.moverId) return false;  // parts of one body or character
    // A body without solid colliders (triggers only, or none) touches nothing. Bullet would
    // pair its empty shape with everything around, and a kinematic one wakes what it pairs with.
    if ((a.body && a.body->children.empty()) || (b.body && b.body->children.empty())) return false;
    if (!layersCollide(a.layer, b.layer)) return false;
    if (!isMoving(a) && !isMoving(b)) return false;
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
