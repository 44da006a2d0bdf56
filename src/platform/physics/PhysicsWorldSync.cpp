// Syncing: transforms and settings pushed from objects to Bullet before a step or query,
// dynamic bodies' poses and velocities pulled back after a step.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/SphereCollider.h"

namespace tb {

namespace {

// A collider's local centre, metres before scale.
vec3 localCenter(const Collider& c) {
    switch (c.shapeKind()) {
        case ColliderShape::Box:
            return static_cast<const BoxCollider&>(c).center;
        case ColliderShape::Sphere:
            return static_cast<const SphereCollider&>(c).center;
        case ColliderShape::Capsule:
            return static_cast<const CapsuleCollider&>(c).center;
        case ColliderShape::Character:
            return static_cast<const CharacterController&>(c).center;
        case ColliderShape::Mesh:
            break;
    }
    return vec3(0);
}

// World pose of a collider's shape: the object's pose moved by the scaled local centre.
void colliderPose(const Collider& c, vec3& pos, quat& rot) {
    const Transform& t = c.transform();
    pos = t.position() + t.rotation() * (localCenter(c) * t.lossyScale());
    rot = c.shapeKind() == ColliderShape::Character ? quat(1, 0, 0, 0)
                                                    : t.rotation();  // characters stay upright
}

// Pose of a compound child relative to its body. One on the body's own object is taken from its
// centre alone: the round trip through world poses is off by rounding, which made a lone centred
// collider a compound of one (no sweeps for fast bodies; child and mass updated every step).
btTransform childPose(const Collider& c, const Rigidbody& rb) {
    if (&c.gameObject() == &rb.gameObject())
        return makeTransform(localCenter(c) * c.transform().lossyScale(), quat(1, 0, 0, 0));
    vec3 p;
    quat q;
    colliderPose(c, p, q);
    quat inv = glm::inverse(rb.transform().rotation());
    return makeTransform(inv * (p - rb.transform().position()), inv * q);
}

}  // namespace

void PhysicsWorld::syncTransforms() { impl_->sync(); }

void PhysicsWorld::objectActiveChanged(GameObject&, bool) { impl_->structureDirty = true; }

void PhysicsWorldImpl::sync() {
    structureDirty = false;
    for (auto& bp : bodies) syncBody(*bp);
    for (size_t i = 0; i < colliders.size(); ++i) syncCollider(*colliders[i]);
    // Compound child poses follow child objects that moved relative to their body.
    for (auto& bp : bodies) {
        bool changed = false;
        for (ColliderProxy* cp : bp->children) {
            btTransform local = childPose(*cp->collider, *bp->rb);
            if (!(local == cp->localPose)) {
                cp->localPose = local;
                bp->compound.updateChildTransform(cp->childIndex, local, false);
                changed = true;
            }
        }
        if (changed && bp->direct) {
            rebuildCompound(*bp);
        } else if (changed) {
            bp->compound.recalculateLocalAabb();
            updateMass(*bp);
        }
    }
    if (appliedGravity != owner.gravity) {
        world.setGravity(toBt(owner.gravity));
        appliedGravity = owner.gravity;
        for (auto& bp : bodies) bp->gravity = vec3(NAN);
    }
    for (auto& bp : bodies) {
        vec3 g = bp->useGravity ? owner.gravity : vec3(0);
        if (g != bp->gravity) {
            bp->body->setGravity(toBt(g));
            bp->gravity = g;
        }
    }
    syncJoints();
}

void PhysicsWorldImpl::syncBody(BodyProxy& bp) {
    Rigidbody& rb = *bp.rb;
    btRigidBody& b = *bp.body;
    ProxyRole role = rb.isKinematic ? ProxyRole::Kinematic : ProxyRole::Dynamic;
    bool switchKind = !bp.settingsApplied || rb.isKinematic != bp.kinematic;
    if (switchKind) {
        // Bullet needs a removal and re-add to change between kinematic and dynamic.
        bool wasIn = bp.inWorld;
        if (wasIn) {
            bodyLeaving(bp);
            removeObject(b, true);
        }
        bp.kinematic = rb.isKinematic;
        bp.info.role = role;
        int flags = b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (bp.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.setCollisionFlags(flags);
        updateMass(bp);
        if (bp.kinematic) {
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            b.setLinearVelocity(toBt(rb.velocity_));
            b.setAngularVelocity(toBt(rb.angularVelocity_));
        }
        b.setWorldTransform(makeTransform(rb.transform().position(), rb.transform().rotation()));
        b.setInterpolationWorldTransform(b.getWorldTransform());
        bp.lastPos = rb.transform().position();
        bp.lastRot = rb.transform().rotation();
        bp.info.layer = rb.gameObject().layer();
        addObject(b, true);
        bp.inWorld = true;
        bp.gravity = vec3(NAN);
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
        bp.gravity = vec3(NAN);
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
    }
    if (rb.collisionDetectionMode != bp.ccd || switchKind) {
        bp.ccd = rb.collisionDetectionMode;
        applyCcd(bp);
    }
    if (rb.gameObject().layer() != bp.info.layer) {
        // Broadphase pairs were filtered with the old layer.
        bp.info.layer = rb.gameObject().layer();
        removeObject(b, true);
        addObject(b, true);
        bp.gravity = vec3(NAN);
    }
    // Poses: kinematic bodies follow their transform; dynamic ones only when code moved them.
    vec3 pos = rb.transform().position();
    quat rot = rb.transform().rotation();
    if (pos != bp.lastPos || rot != bp.lastRot) {
        b.setWorldTransform(makeTransform(pos, rot));
        if (!bp.kinematic) b.setInterpolationWorldTransform(b.getWorldTransform());
        bp.lastPos = pos;
        bp.lastRot = rot;
    }
}

void PhysicsWorldImpl::syncCollider(ColliderProxy& cp) {
    Collider& c = *cp.collider;
    Rigidbody* rb = c.attachedRigidbody();
    BodyProxy* bp = rb ? rb->proxy_ : nullptr;
    bool character = c.shapeKind() == ColliderShape::Character;
    bool child = bp && !c.isTrigger && !character;
    ShapeKey k = keyOf(c, child);
    if (!cp.built || !(k == cp.key)) {
        detach(cp);
        if (cp.object) cp.object->setCollisionShape(nullptr);
        buildShape(cp, k);
    }
    ProxyInfo info;
    info.layer = c.gameObject().layer();
    info.collider = &cp;
    info.role = character ? ProxyRole::Character : c.isTrigger ? ProxyRole::Trigger : ProxyRole::Static;
    if (character) {
        info.moverId = cp.serial;
    } else if (bp) {
        info.moverId = bp->serial;
    } else if (auto* cc = c.gameObject().getComponentInParent<CharacterController>(); cc && cc->proxy_) {
        info.moverId = cc->proxy_->serial;
    }

    if (child) {
        if (cp.inWorld) {
            removeObject(*cp.object, false);
            cp.inWorld = false;
        }
        cp.info = info;
        if (cp.body != bp && cp.shape) {
            if (cp.body) detach(cp);
            cp.localPose = childPose(c, *rb);
            bp->children.push_back(&cp);
            cp.body = bp;
            rebuildCompound(*bp);
        }
        return;
    }
    if (cp.body) detach(cp);
    if (!cp.shape) {
        cp.info = info;
        return;
    }
    if (!cp.object) {
        cp.object = std::make_unique<btCollisionObject>();
        cp.object->setActivationState(DISABLE_DEACTIVATION);
        cp.object->setUserPointer(&cp.info);
    }
    bool refilter = info.role != cp.info.role || info.layer != cp.info.layer ||
                    info.moverId != cp.info.moverId || cp.object->getCollisionShape() != cp.shape.get();
    if (refilter && cp.inWorld) {
        removeObject(*cp.object, false);
        cp.inWorld = false;
    }
    cp.info = info;
    if (cp.object->getCollisionShape() != cp.shape.get()) cp.object->setCollisionShape(cp.shape.get());
    int flags = 0;
    bool moving = info.moverId != 0;
    if (info.role == ProxyRole::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    cp.object->setCollisionFlags(flags);
    vec3 p;
    quat q;
    colliderPose(c, p, q);
    if (p != cp.lastPos || q != cp.lastRot) {
        cp.object->setWorldTransform(makeTransform(p, q));
        cp.object->setInterpolationWorldTransform(cp.object->getWorldTransform());
        cp.lastPos = p;
        cp.lastRot = q;
        if (cp.inWorld) world.updateSingleAabb(cp.object.get());
    }
    if (!cp.inWorld) {
        addObject(*cp.object, false);
        cp.inWorld = true;
    }
}

// A body written back after a descendant's body would carry that descendant along with it, so
// bodies stay ordered by depth in the hierarchy (insertion sort: already in order nearly always).
void PhysicsWorldImpl::sortBodiesParentsFirst() {
    auto depth = [](const BodyProxy& bp) {
        int d = 0;
        for (GameObject* g = bp.rb->transform().parent(); g; g = g->transform().parent()) ++d;
        return d;
    };
    for (size_t i = 1; i < bodies.size(); ++i) {
        int d = depth(*bodies[i]);
        for (size_t j = i; j > 0 && depth(*bodies[j - 1]) > d; --j) std::swap(bodies[j], bodies[j - 1]);
    }
}

void PhysicsWorldImpl::writeBack() {
    sortBodiesParentsFirst();
    for (auto& bp : bodies) {
        btRigidBody& b = *bp->body;
        if (!bp->inWorld) continue;
        Rigidbody& rb = *bp->rb;
        rb.velocity_ = toGlm(b.getLinearVelocity());
        rb.angularVelocity_ = toGlm(b.getAngularVelocity());
        if (bp->kinematic) continue;
        const btTransform& t = b.getWorldTransform();
        Transform& tr = rb.transform();
        tr.setPosition(toGlm(t.getOrigin()));
        tr.setRotation(toGlm(t.getRotation()));
        bp->lastPos = tr.position();
        bp->lastRot = tr.rotation();
    }
}

}  // namespace tb
