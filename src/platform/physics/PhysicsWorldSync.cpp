// Syncing: transforms and settings pushed from objects to Bullet before a step, dynamic bodies'
// poses and velocities pulled back after it; between steps only what joined or changed its
// owners. An object whose transform version and settings are as last seen costs a few compares;
// owner lookups are kept until a component or a parent changes on the collider's object or
// above it. Whatever should move a sleeping body wakes it.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/SphereCollider.h"

namespace tb {

namespace {

// Added around a woken box, metres: resting bodies sit within Bullet's contact threshold of
// their support, whose box may already be gone.
constexpr float kWakeMargin = 0.05f;
// More boxes than this waiting to wake their bodies are merged into one around them all.
constexpr size_t kMaxWakeRegions = 16;

// What a collider's shape is built from, with the object's absolute world scale; `onBody`
// colliders become compound children.
[[gnu::always_inline]] inline ShapeKey keyOf(const Collider& c, ColliderShape kind, const Mesh* mesh,
                                             bool onBody, vec3 scale) {
    ShapeKey k;
    k.kind = kind;
    k.scale = scale;
    switch (kind) {
        case ColliderShape::Box: {
            auto& b = static_cast<const BoxCollider&>(c);
            k.center = b.center;
            k.dims = b.size;
            break;
        }
        case ColliderShape::Sphere: {
            auto& s = static_cast<const SphereCollider&>(c);
            k.center = s.center;
            k.dims = vec3(s.radius, 0, 0);
            break;
        }
        case ColliderShape::Capsule: {
            auto& s = static_cast<const CapsuleCollider&>(c);
            k.center = s.center;
            k.dims = vec3(s.radius, s.height, 0);
            k.direction = std::clamp(s.direction, 0, 2);
            break;
        }
        case ColliderShape::Character: {
            auto& s = static_cast<const CharacterController&>(c);
            k.center = s.center;
            k.dims = vec3(s.radius, s.height, 0);
            break;
        }
        case ColliderShape::Mesh:
            k.mesh = mesh;
            k.hull = static_cast<const MeshCollider&>(c).convex || onBody;
            break;
    }
    return k;
}

// World pose of a collider's shape: the object's pose moved by the scaled local centre.
void colliderPose(const Transform& t, const ShapeKey& k, vec3& pos, quat& rot) {
    pos = t.position();
    rot = t.rotation();
    pos += rot * (k.center * t.lossyScale());
    if (k.kind == ColliderShape::Character) rot = quat(1, 0, 0, 0);  // always upright
}

// A collider's pose relative to its body. On the body's own object it is the scaled centre,
// exactly: a round trip through world space leaves rounding noise that makes a lone centred
// shape look moved, and turns the body into a compound, which Bullet never sweeps.
btTransform localPoseOf(const Transform& t, const ShapeKey& k, const Transform& body) {
    if (&t == &body) return btTransform(btQuaternion::getIdentity(), toBt(k.center * t.lossyScale()));
    vec3 p;
    quat q;
    colliderPose(t, k, p, q);
    quat inv = glm::inverse(body.rotation());
    return makeTransform(inv * (p - body.position()), inv * q);
}

// Whether the body's settings and its object's layer are as last applied to Bullet.
bool settingsAsApplied(const BodyProxy& bp) {
    const Rigidbody& rb = *bp.rb;
    return bp.settingsApplied && rb.isKinematic == bp.kinematic && rb.mass == bp.mass && rb.drag == bp.drag &&
           rb.angularDrag == bp.angularDrag && rb.useGravity == bp.useGravity &&
           rb.constraints == bp.constraints && rb.collisionDetectionMode == bp.ccd &&
           bp.go->layer() == bp.info.layer;
}

// The step's sync meets most colliders unchanged: these checks are what syncCollider returns
// early on, made before paying for the call.
bool colliderUnchanged(const ColliderProxy& cp) {
    if (!cp.built || !cp.ownersKnown || cp.relooked) return false;
    const Collider& c = *cp.collider;
    const GameObject& go = *cp.go;
    if (go.transform().version() != cp.seenVersion || c.isTrigger != cp.trigger ||
        go.layer() != cp.info.layer)
        return false;
    const bool child = cp.owner && !c.isTrigger && cp.key.kind != ColliderShape::Character;
    const Mesh* mesh = cp.meshFilter ? cp.meshFilter->mesh().get() : nullptr;
    return keyOf(c, cp.key.kind, mesh, child, cp.key.scale) == cp.key;
}

}  // namespace

void PhysicsWorld::syncTransforms() {
    ++impl_->stats.fullSyncs;
    impl_->sync();
}

const PhysicsStats& PhysicsWorld::stats() const { return impl_->stats; }

void PhysicsWorld::objectStructureChanged(GameObject& go) {
    // Depths in the hierarchy may have changed with a new parent.
    if (impl_->relookSubtree(go, false)) impl_->bodyOrderDirty = true;
}

void PhysicsWorldImpl::markPending(BodyProxy& bp) {
    if (bp.pending) return;
    bp.pending = true;
    pendingBodies.push_back(&bp);
}

void PhysicsWorldImpl::markPending(ColliderProxy& cp) {
    if (cp.pending) return;
    cp.pending = true;
    pendingColliders.push_back(&cp);
}

void PhysicsWorldImpl::unmarkPending(BodyProxy& bp) {
    if (!bp.pending) return;
    bp.pending = false;
    std::erase(pendingBodies, &bp);
}

void PhysicsWorldImpl::unmarkPending(ColliderProxy& cp) {
    if (!cp.pending) return;
    cp.pending = false;
    std::erase(pendingColliders, &cp);
}

bool PhysicsWorldImpl::relookSubtree(GameObject& go, bool pend) {
    bool body = false;
    for (auto& comp : go.components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->proxy_) {
            c->proxy_->ownersKnown = c->proxy_->hooksKnown = false;
            if (pend) markPending(*c->proxy_);
            ++epoch;
        } else if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->proxy_) {
            body = true;
        }
    }
    for (GameObject* child : go.transform().children()) body |= relookSubtree(*child, pend);
    return body;
}

bool PhysicsWorldImpl::refreshOwners(ColliderProxy& cp) {
    if (cp.ownersKnown) return false;
    cp.ownersKnown = true;
    cp.relooked = true;
    ++stats.ownerLookups;
    Collider& c = *cp.collider;
    Rigidbody* rb = c.attachedRigidbody();
    cp.attached = rb;
    cp.owner = rb ? rb->proxy_ : nullptr;
    cp.bodyObject = rb ? &rb->gameObject() : nullptr;
    cp.characterMover = 0;
    if (c.shapeKind() == ColliderShape::Character)
        cp.characterMover = cp.serial;
    else if (auto* cc = c.gameObject().getComponentInParent<CharacterController>(); cc && cc->proxy_)
        cp.characterMover = cc->proxy_->serial;
    cp.meshFilter =
        c.shapeKind() == ColliderShape::Mesh ? c.gameObject().getComponent<MeshFilter>() : nullptr;
    return true;
}

void PhysicsWorldImpl::applyGravity(BodyProxy& bp) {
    bp.body->setGravity(toBt(bp.useGravity ? owner.gravity : vec3(0)));
}

void PhysicsWorldImpl::wakeBody(BodyProxy& bp) {
    if (!bp.kinematic) bp.body->activate();
}

void PhysicsWorldImpl::wakeRegion(const btVector3& lo, const btVector3& hi) {
    wakeRegions.push_back(lo);
    wakeRegions.push_back(hi);
}

void PhysicsWorldImpl::wakeAround(const btCollisionObject& o) {
    if (const btBroadphaseProxy* h = o.getBroadphaseHandle()) wakeRegion(h->m_aabbMin, h->m_aabbMax);
}

void PhysicsWorldImpl::processWakes() {
    if (wakeRegions.empty()) return;
    if (wakeRegions.size() > 2 * kMaxWakeRegions) {
        btVector3 lo = wakeRegions[0], hi = wakeRegions[1];
        for (size_t i = 2; i < wakeRegions.size(); i += 2) {
            lo.setMin(wakeRegions[i]);
            hi.setMax(wakeRegions[i + 1]);
        }
        wakeRegions.clear();
        wakeRegion(lo, hi);
    }
    btVector3 margin(kWakeMargin, kWakeMargin, kWakeMargin);
    for (auto& bp : bodies) {
        const btBroadphaseProxy* h = bp->body->getBroadphaseHandle();
        if (!bp->inWorld || bp->kinematic || bp->body->isActive() || !h) continue;
        for (size_t i = 0; i < wakeRegions.size(); i += 2)
            if (TestAabbAgainstAabb2(h->m_aabbMin, h->m_aabbMax, wakeRegions[i] - margin,
                                     wakeRegions[i + 1] + margin)) {
                bp->body->activate();
                break;
            }
    }
    wakeRegions.clear();
}

void PhysicsWorldImpl::sync() {
    // Everything is met below, the waiting records in their places.
    for (BodyProxy* bp : pendingBodies) bp->pending = false;
    for (ColliderProxy* cp : pendingColliders) cp->pending = false;
    pendingBodies.clear();
    pendingColliders.clear();
    if (appliedGravity != owner.gravity) {
        world.setGravity(toBt(owner.gravity));
        appliedGravity = owner.gravity;
        for (auto& bp : bodies) {
            applyGravity(*bp);
            wakeBody(*bp);
        }
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (const BodyProxy* next = ahead(bodies, i)) {
            prefetchLines(next->rb);
            prefetchTransform(next->go->transform());
        }
        if (BodyProxy& bp = *bodies[i];
            !settingsAsApplied(bp) || bp.go->transform().version() != bp.seenVersion)
            syncBody(bp, true);
    }
    for (size_t i = 0; i < colliders.size(); ++i) {
        if (const ColliderProxy* next = ahead(colliders, i)) {
            prefetchLines(next->collider);
            prefetchVersion(next->go->transform());
        }
        if (!colliderUnchanged(*colliders[i])) syncCollider(*colliders[i], true);
    }
    finishSync(true);
}

void PhysicsWorldImpl::syncPending() {
    ++stats.partialSyncs;
    // In the order of their lists, as a sync over everything meets them: the order records
    // join Bullet's broadphase in decides the order of its pairs.
    auto byPlace = [](auto* a, auto* b) { return a->index < b->index; };
    std::sort(pendingBodies.begin(), pendingBodies.end(), byPlace);
    std::sort(pendingColliders.begin(), pendingColliders.end(), byPlace);
    const bool bodiesJoined = !pendingBodies.empty();
    for (size_t i = 0; i < pendingBodies.size(); ++i) {
        pendingBodies[i]->pending = false;
        syncBody(*pendingBodies[i], false);
    }
    for (size_t i = 0; i < pendingColliders.size(); ++i) {
        pendingColliders[i]->pending = false;
        syncCollider(*pendingColliders[i], false);
    }
    pendingBodies.clear();
    pendingColliders.clear();
    finishSync(bodiesJoined);  // joints wait for their bodies only
}

void PhysicsWorldImpl::finishSync(bool joints) {
    for (BodyProxy* bp : reshaped) {
        if (bp->direct) {
            rebuildCompound(*bp);
        } else {
            bp->compound.recalculateLocalAabb();
            updateMass(*bp);
        }
    }
    if (joints) syncJoints();
    reshaped.clear();
    processWakes();
}

void PhysicsWorldImpl::syncBody(BodyProxy& bp, bool poses) {
    Rigidbody& rb = *bp.rb;
    const Transform& tr = bp.go->transform();
    int layer = bp.go->layer();
    if (settingsAsApplied(bp)) {
        if (poses && tr.version() != bp.seenVersion) syncPose(bp, tr);
        return;
    }
    btRigidBody& b = *bp.body;
    ProxyRole role = rb.isKinematic ? ProxyRole::Kinematic : ProxyRole::Dynamic;
    bool switchKind = !bp.settingsApplied || rb.isKinematic != bp.kinematic;
    if (switchKind) {
        // Bullet needs a removal and re-add to change between kinematic and dynamic.
        if (bp.inWorld) {
            bodyLeaving(bp);
            removeObject(b, true);
        }
        bp.kinematic = rb.isKinematic;
        bp.info.role = role;
        int flags = b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (bp.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.setCollisionFlags(flags);
        // Kinematic bodies are moved by code every step: Bullet must not put them to sleep.
        b.forceActivationState(bp.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        b.setDeactivationTime(0);
        updateMass(bp);
        if (bp.kinematic) {
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            b.setLinearVelocity(toBt(rb.velocity_));
            b.setAngularVelocity(toBt(rb.angularVelocity_));
        }
        b.setWorldTransform(makeTransform(tr.position(), tr.rotation()));
        b.setInterpolationWorldTransform(b.getWorldTransform());
        bp.lastPos = tr.position();
        bp.lastRot = tr.rotation();
        bp.seenVersion = tr.version();
        bp.info.layer = layer;
        addObject(b, true);
        bp.inWorld = true;
        bp.settingsApplied = true;
    }
    if (rb.mass != bp.mass) updateMass(bp);
    if (rb.drag != bp.drag || rb.angularDrag != bp.angularDrag) {
        // Per-step drag v *= 1 / (1 + drag * dt) as Bullet's per-second damping factor.
        auto damping = [](float d) {
            float dt = Time::fixedDeltaTime;
            return std::clamp(1.0f - std::pow(1.0f / (1.0f + std::max(d, 0.0f) * dt), 1.0f / dt), 0.0f, 1.0f);
        };
        b.setDamping(damping(rb.drag), damping(rb.angularDrag));
        bp.drag = rb.drag;
        bp.angularDrag = rb.angularDrag;
    }
    if (rb.useGravity != bp.useGravity) {
        bp.useGravity = rb.useGravity;
        int flags = b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
        if (!bp.useGravity) flags |= BT_DISABLE_WORLD_GRAVITY;
        b.setFlags(flags);
        applyGravity(bp);
        wakeBody(bp);
    }
    if (rb.constraints != bp.constraints || switchKind) {
        auto freeAxis = [&](RigidbodyConstraints f) { return hasAny(rb.constraints, f) ? 0.0f : 1.0f; };
        b.setLinearFactor(btVector3(freeAxis(RigidbodyConstraints::FreezePositionX),
                                    freeAxis(RigidbodyConstraints::FreezePositionY),
                                    freeAxis(RigidbodyConstraints::FreezePositionZ)));
        b.setAngularFactor(btVector3(freeAxis(RigidbodyConstraints::FreezeRotationX),
                                     freeAxis(RigidbodyConstraints::FreezeRotationY),
                                     freeAxis(RigidbodyConstraints::FreezeRotationZ)));
        bp.constraints = rb.constraints;
        wakeBody(bp);
    }
    if (rb.collisionDetectionMode != bp.ccd || switchKind) {
        bp.ccd = rb.collisionDetectionMode;
        applyCcd(bp);
    }
    if (layer != bp.info.layer) {
        // Broadphase pairs were filtered with the old layer; what it held up may now pass through.
        bp.info.layer = layer;
        wakeAround(b);
        removeObject(b, true);
        addObject(b, true);
        wakeBody(bp);
    }
    // Poses: kinematic bodies follow their transform; dynamic ones only when code moved them.
    if (poses && tr.version() != bp.seenVersion) syncPose(bp, tr);
}

void PhysicsWorldImpl::syncPose(BodyProxy& bp, const Transform& tr) {
    bp.seenVersion = tr.version();
    vec3 pos = tr.position();
    quat rot = tr.rotation();
    if (pos == bp.lastPos && rot == bp.lastRot) return;
    btRigidBody& b = *bp.body;
    // Whatever rested on it at the old place falls. (Bodies touching a kinematic one never
    // sleep: Bullet wakes them every step.)
    if (!bp.kinematic) wakeAround(b);
    b.setWorldTransform(makeTransform(pos, rot));
    if (!bp.kinematic) b.setInterpolationWorldTransform(b.getWorldTransform());
    bp.lastPos = pos;
    bp.lastRot = rot;
    wakeBody(bp);
}

void PhysicsWorldImpl::syncCollider(ColliderProxy& cp, bool poses) {
    Collider& c = *cp.collider;
    GameObject& go = *cp.go;
    const Transform& t = go.transform();
    if (!cp.ownersKnown) listenerHooks(cp);  // with its owners: the step that follows reads them
    const bool relooked = cp.relooked;
    cp.relooked = false;
    BodyProxy* bp = cp.owner;
    ColliderShape kind = cp.built ? cp.key.kind : c.shapeKind();  // fixed per collider type
    bool character = kind == ColliderShape::Character;
    bool child = bp && !c.isTrigger && !character;
    bool moved = t.version() != cp.seenVersion || !cp.built;
    const Mesh* mesh = cp.meshFilter ? cp.meshFilter->mesh().get() : nullptr;
    ShapeKey k = keyOf(c, kind, mesh, child, moved ? glm::abs(t.lossyScale()) : cp.key.scale);
    int layer = go.layer();
    if (!relooked && k == cp.key && c.isTrigger == cp.trigger && layer == cp.info.layer) {
        if (!moved || !poses) return;  // a move alone waits for the next full sync
        // A shape on its body's own object moves with the body and nothing else.
        if (child && cp.body == bp && &t == &bp->go->transform()) {
            cp.seenVersion = t.version();
            return;
        }
    }
    cp.seenVersion = t.version();
    cp.trigger = c.isTrigger;
    if (!cp.built || !(k == cp.key)) {
        detach(cp);
        if (cp.object) cp.object->setCollisionShape(nullptr);
        buildShape(cp, k);
    }
    ProxyInfo info;
    info.layer = layer;
    info.collider = &cp;
    info.role = character ? ProxyRole::Character : c.isTrigger ? ProxyRole::Trigger : ProxyRole::Static;
    info.moverId = character ? cp.serial : bp ? bp->serial : cp.characterMover;

    if (child) {
        if (cp.inWorld) {
            removeObject(*cp.object, false);
            cp.inWorld = false;
        }
        cp.info = info;
        const Transform& body = bp->rb->gameObject().transform();
        if (cp.body != bp && cp.shape) {
            if (cp.body) detach(cp);
            cp.localPose = localPoseOf(t, k, body);
            bp->children.push_back(&cp);
            cp.body = bp;
            rebuildCompound(*bp);
        } else if (cp.body && moved && &t != &body) {
            // Child poses follow child objects that moved relative to their body.
            btTransform local = localPoseOf(t, k, body);
            if (!(local == cp.localPose)) {
                cp.localPose = local;
                bp->compound.updateChildTransform(cp.childIndex, local, false);
                if (std::find(reshaped.begin(), reshaped.end(), bp) == reshaped.end()) reshaped.push_back(bp);
            }
        }
        if (cp.body) noteChildLayers(*cp.body);  // its layer may be new
        return;
    }
    if (cp.body) detach(cp);
    if (!cp.shape) {
        cp.info = info;
        return;
    }
    if (!cp.object) {
        cp.object = std::make_unique<btCollisionObject>();
        cp.object->setUserPointer(&cp.info);
    }
    bool refilter = info.role != cp.info.role || info.layer != cp.info.layer ||
                    info.moverId != cp.info.moverId || cp.object->getCollisionShape() != cp.shape.get();
    if (refilter && cp.inWorld) {
        if (!cp.trigger) wakeAround(*cp.object);
        removeObject(*cp.object, false);
        cp.inWorld = false;
    }
    cp.info = info;
    if (cp.object->getCollisionShape() != cp.shape.get()) cp.object->setCollisionShape(cp.shape.get());
    int flags = 0;
    bool moving = info.moverId != 0;
    bool solidStatic = !moving && info.role == ProxyRole::Static;
    if (info.role == ProxyRole::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (cp.object->getCollisionFlags() != flags || refilter || !cp.inWorld) {
        cp.object->setCollisionFlags(flags);
        // Level geometry sleeps like Bullet's static bodies, so resting bodies are left alone;
        // triggers and things that move with a body or character stay awake to see them.
        cp.object->forceActivationState(solidStatic ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    }
    vec3 p;
    quat q;
    colliderPose(t, k, p, q);
    if (p != cp.lastPos || q != cp.lastRot) {
        if (cp.inWorld && solidStatic) wakeAround(*cp.object);
        cp.object->setWorldTransform(makeTransform(p, q));
        cp.object->setInterpolationWorldTransform(cp.object->getWorldTransform());
        cp.lastPos = p;
        cp.lastRot = q;
        if (cp.inWorld) {
            world.updateSingleAabb(cp.object.get());
            if (solidStatic) wakeAround(*cp.object);
        }
    }
    if (!cp.inWorld) {
        addObject(*cp.object, false);
        cp.inWorld = true;
        if (solidStatic) wakeAround(*cp.object);  // appeared inside or under sleeping bodies
    }
}

// A body written back after a descendant's body would carry that descendant along with it, so
// bodies stay ordered by depth in the hierarchy. Depths change only with the structure (bodies
// joining or leaving, re-parenting), so the order is redone only then.
void PhysicsWorldImpl::sortBodiesParentsFirst() {
    if (!bodyOrderDirty) return;
    bodyOrderDirty = false;
    for (auto& bp : bodies) {
        bp->depth = 0;
        for (GameObject* g = bp->rb->transform().parent(); g; g = g->transform().parent()) ++bp->depth;
    }
    // Insertion sort: stable without std::stable_sort's scratch buffer, and a pass over a list
    // that is already nearly in order.
    for (size_t i = 1; i < bodies.size(); ++i)
        for (size_t j = i; j > 0 && bodies[j - 1]->depth > bodies[j]->depth; --j)
            std::swap(bodies[j - 1], bodies[j]);
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->index = uint32_t(i);
}

void PhysicsWorldImpl::writeBack() {
    sortBodiesParentsFirst();
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (const BodyProxy* next = ahead(bodies, i)) __builtin_prefetch(&*next->body);
        BodyProxy* bp = bodies[i].get();
        btRigidBody& b = *bp->body;
        if (!bp->inWorld || (!bp->kinematic && !b.isActive())) continue;  // asleep: nothing moved
        Rigidbody& rb = *bp->rb;
        rb.velocity_ = toGlm(b.getLinearVelocity());
        rb.angularVelocity_ = toGlm(b.getAngularVelocity());
        if (bp->kinematic) continue;
        const btTransform& t = b.getWorldTransform();
        Transform& tr = rb.gameObject().transform();
        tr.setPositionAndRotation(toGlm(t.getOrigin()), toGlm(t.getRotation()));
        bp->lastPos = tr.position();
        bp->lastRot = tr.rotation();
        // The write moved the body's children too; only later writes are news to the next sync.
        bp->seenVersion = tr.version();
        for (ColliderProxy* cp : bp->children)
            cp->seenVersion = cp->collider->gameObject().transform().version();
    }
}

}  // namespace tb
