// Joints on Bullet constraints: cone-twist for CharacterJoint, hinge for HingeJoint. A joint's
// constraint is built once both bodies are in the world and removed before either leaves.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

namespace {

// Whether two references name the same target (or none), without locking either.
bool sameTarget(const Ref<Rigidbody>& a, const Ref<Rigidbody>& b) {
    return !a.weak().owner_before(b.weak()) && !b.weak().owner_before(a.weak());
}

// Whether a reference was never set (or reset), as opposed to naming a body since destroyed.
bool neverSet(const Ref<Rigidbody>& r) { return sameTarget(r, Ref<Rigidbody>()); }

// Keys hold finite values only: a NaN never equals itself, which would rebuild the joint (and
// wake its bodies) every step. A value that is not finite counts as its neutral value: no
// offset, a degenerate axis (replaced as a zero one is), the default limits.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
vec3 finiteOr(vec3 v, vec3 fallback) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : fallback;
}

JointFrameKey frameKeyOf(const Joint& j) {
    JointFrameKey k;
    k.anchor = finiteOr(j.anchor, vec3(0));
    k.axis = finiteOr(j.axis, vec3(0));
    k.swingAxis = j.kind() == JointKind::Character
                      ? finiteOr(static_cast<const CharacterJoint&>(j).swingAxis, vec3(0))
                      : vec3(0);
    k.enableCollision = j.enableCollision;
    return k;
}

JointLimitKey limitKeyOf(const Joint& j) {
    JointLimitKey k;
    if (j.kind() == JointKind::Character) {
        auto& c = static_cast<const CharacterJoint&>(j);
        k.limits[0] = finiteOr(c.swing1Limit, CharacterJoint::kDefaultSwing);
        k.limits[1] = finiteOr(c.swing2Limit, CharacterJoint::kDefaultSwing);
        k.limits[2] = finiteOr(c.twistLimit, CharacterJoint::kDefaultTwist);
    } else {
        auto& h = static_cast<const HingeJoint&>(j);
        k.limits[0] = finiteOr(h.min, 0);
        k.limits[1] = finiteOr(h.max, 0);
        k.limits[2] = 0;
        k.useLimits = h.useLimits;
    }
    return k;
}

vec3 unitOr(vec3 v, vec3 fallback) {
    float len = glm::length(v);
    return len > 1e-6f ? v / len : fallback;
}

// The joint's frame in its own body: origin at the anchor, x along the twist axis and z along
// the swing axis (cone-twist), or z along the hinge axis.
btTransform localFrame(JointKind kind, const JointFrameKey& k, vec3 scale) {
    btVector3 x, y, z;
    if (kind == JointKind::Character) {
        x = toBt(unitOr(k.axis, {1, 0, 0}));
        btVector3 s = toBt(k.swingAxis);
        s -= x * x.dot(s);
        if (s.length2() < 1e-12f) btPlaneSpace1(x, s, y);
        z = s.normalized();
        y = z.cross(x);
    } else {
        z = toBt(unitOr(k.axis, {1, 0, 0}));
        btPlaneSpace1(z, x, y);
        x.normalize();
        y = z.cross(x);
    }
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, toBt(k.anchor * scale));
}

float radians(float degrees, float lo, float hi) { return glm::radians(std::clamp(degrees, lo, hi)); }

void applyLimits(btTypedConstraint& c, JointKind kind, const JointLimitKey& k) {
    if (kind == JointKind::Character) {
        static_cast<btConeTwistConstraint&>(c).setLimit(
            radians(k.limits[0], 0, 180), radians(k.limits[1], 0, 180), radians(k.limits[2], 0, 180));
        return;
    }
    auto& h = static_cast<btHingeConstraint&>(c);
    if (!k.useLimits) {
        h.setLimit(1, -1);  // a lower limit above the upper one leaves the hinge free
        return;
    }
    float a = radians(k.limits[0], -180, 180), b = radians(k.limits[1], -180, 180);
    h.setLimit(std::min(a, b), std::max(a, b));
}

void wake(BodyProxy* bp) {
    if (bp) bp->body->activate();
}

}  // namespace

bool Joint::isConnected() const { return proxy_ && proxy_->constraint; }

void PhysicsWorld::addJoint(Joint& j) { impl_->addJoint(j); }
void PhysicsWorld::removeJoint(Joint& j) { impl_->removeJoint(j); }

void PhysicsWorldImpl::addJoint(Joint& j) {
    if (j.proxy_) return;
    auto jp = std::make_unique<JointProxy>();
    jp->joint = &j;
    j.proxy_ = jp.get();
    joints.push_back(std::move(jp));
}

namespace {

void dropConstraint(btDiscreteDynamicsWorld& world, JointProxy& jp) {
    if (!jp.constraint) return;
    world.removeConstraint(jp.constraint.get());
    jp.constraint.reset();
    for (BodyProxy* bp : {jp.a, jp.b})
        if (bp) {
            std::erase(bp->joints, &jp);
            wake(bp);
        }
    jp.a = jp.b = nullptr;
}

}  // namespace

void PhysicsWorldImpl::removeJoint(Joint& j) {
    JointProxy* jp = j.proxy_;
    if (!jp) return;
    dropConstraint(world, *jp);
    j.proxy_ = nullptr;
    std::erase_if(joints, [&](auto& p) { return p.get() == jp; });
}

void PhysicsWorldImpl::removeAllJoints() {
    for (auto& jp : joints) {
        dropConstraint(world, *jp);
        jp->joint->proxy_ = nullptr;
    }
    joints.clear();
}

void PhysicsWorldImpl::bodyLeaving(BodyProxy& bp) {
    while (!bp.joints.empty()) dropConstraint(world, *bp.joints.back());
}

void PhysicsWorldImpl::syncJoints() {
    for (size_t i = 0; i < joints.size(); ++i) {
        if (const JointProxy* next = ahead(joints, i)) prefetchLines(next->joint);
        JointProxy& jp = *joints[i];
        Joint& j = *jp.joint;
        // A built constraint's bodies stay put until bodyLeaving clears it, which a body that
        // is disabled or destroyed goes through: while it is built on the body the joint still
        // names, that body needs no look-up.
        Rigidbody* own = jp.a ? jp.a->rb : j.gameObject().getComponent<Rigidbody>();
        const bool built = jp.constraint && sameTarget(j.connectedBody, jp.framesBodyB);
        Rigidbody* other = built ? (jp.b ? jp.b->rb : nullptr) : j.connectedBody.get();
        bool holds = built || other || neverSet(j.connectedBody);
        BodyProxy* a = own ? own->proxy_ : nullptr;
        BodyProxy* b = other ? other->proxy_ : nullptr;
        bool ready = holds && a && a->inWorld && (!other || (b && b->inWorld && b != a));
        JointFrameKey fk = frameKeyOf(j);
        if (!(fk == jp.frameKey)) {
            jp.frameKey = fk;
            jp.framesValid = false;
            dropConstraint(world, jp);
        }
        if (jp.constraint && (!ready || a != jp.a || b != jp.b)) dropConstraint(world, jp);
        if (!ready) continue;

        JointLimitKey lk = limitKeyOf(j);
        if (!jp.constraint) {
            bool sameBodies = jp.framesBodyA.get() == own && jp.framesToWorld == !other &&
                              (!other || jp.framesBodyB.get() == other);
            if (!jp.framesValid || !sameBodies) {
                jp.frameA = localFrame(j.kind(), fk, j.transform().lossyScale());
                btTransform anchorInWorld = a->body->getWorldTransform() * jp.frameA;
                jp.frameB = other ? b->body->getWorldTransform().inverse() * anchorInWorld : anchorInWorld;
                jp.framesBodyA = own;
                jp.framesBodyB = other;
                jp.framesToWorld = !other;
                jp.framesValid = true;
            }
            btRigidBody& rbA = *a->body;
            btRigidBody& rbB = other ? *b->body : btTypedConstraint::getFixedBody();
            if (j.kind() == JointKind::Character)
                jp.constraint = std::make_unique<btConeTwistConstraint>(rbA, rbB, jp.frameA, jp.frameB);
            else
                jp.constraint = std::make_unique<btHingeConstraint>(rbA, rbB, jp.frameA, jp.frameB);
            applyLimits(*jp.constraint, j.kind(), lk);
            jp.limitKey = lk;
            bool noCollision = other && !j.enableCollision;
            world.addConstraint(jp.constraint.get(), noCollision);
            if (noCollision) {
                // A pair already touching keeps its contact points unless its manifold goes.
                btBroadphaseProxy* pa = rbA.getBroadphaseHandle();
                btBroadphaseProxy* pb = rbB.getBroadphaseHandle();
                if (pa && pb)
                    if (btBroadphasePair* pair = world.getPairCache()->findPair(pa, pb))
                        world.getPairCache()->cleanOverlappingPair(*pair, &dispatcher);
            }
            jp.a = a;
            jp.b = b;
            a->joints.push_back(&jp);
            if (b) b->joints.push_back(&jp);
            wake(a);
            wake(b);
        } else if (!(lk == jp.limitKey)) {
            applyLimits(*jp.constraint, j.kind(), lk);
            jp.limitKey = lk;
            wake(a);
            wake(b);
        }
    }
}

}  // namespace tb
