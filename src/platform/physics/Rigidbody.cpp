/*
 * Connects a rigid body component to its Bullet body: values set on the component are pushed to
 * the body, and forces, torques and explosions are turned into Bullet calls. Enabling, disabling
 * and destroying register the component with the physics world and take it out again. Calls that
 * change motion fetch the body through liveBody, which builds pending world changes first, while
 * the getters read whatever is there. velocity_ and angularVelocity_ stand in whenever no body is
 * in the world. The rest reads and writes the component's settings as JSON.
 */
#include "platform/physics/Rigidbody.h"

#include <bit>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

// Constraints read as a flag name, a list of flag names, or the integer bit set.
template <>
struct FieldIO<RigidbodyConstraints> {
    static constexpr std::pair<const char*, RigidbodyConstraints> names[] = {
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    };
    static RigidbodyConstraints byName(const json& v, ReadContext& ctx) {
        if (!v.is_string()) ctx.fail("expected a constraint name");
        for (auto& [n, value] : names)
            if (v.get<std::string>() == n) return value;
        // No return follows, so this relies on fail not coming back.
        ctx.fail("unknown constraint \"" + v.get<std::string>() + "\"");
    }
    static void read(RigidbodyConstraints& out, const json& v, ReadContext& ctx) {
        if (v.is_number_integer()) {
            int64_t bits = v.get<int64_t>();
            // The sign is tested first because a negative number cast to unsigned would become a
            // huge bit pattern. Bits outside FreezeAll are refused rather than masked off.
            if (bits < 0 || (uint64_t(bits) & ~uint64_t(RigidbodyConstraints::FreezeAll)))
                ctx.fail("not a set of constraint flags");
            out = RigidbodyConstraints(uint32_t(bits));
        } else if (v.is_array()) {
            // Start from None so flags already in out do not leak into the list's result; an empty
            // list therefore reads as None.
            out = RigidbodyConstraints::None;
            for (size_t i = 0; i < v.size(); ++i) {
                ReadContext::Scope s(ctx, i);
                out = out | byName(v[i], ctx);
            }
        } else {
            out = byName(v, ctx);
        }
    }
    static json write(RigidbodyConstraints c) {
        // An exact match wins, so None and the combined sets are written as one name instead of a
        // list.
        for (auto& [n, value] : names)
            if (value == c) return n;
        json a = json::array();
        // Entries with no bit or several bits are skipped, so no flag is listed twice:
        // FreezePositionX with FreezeRotationY becomes a list of those two names, which read joins
        // again with OR.
        for (auto& [n, value] : names)
            if (std::popcount(uint32_t(value)) == 1 && hasAny(c, value)) a.push_back(n);
        return a;
    }
};

}  // namespace tb

TB_ENUM(tb::CollisionDetectionMode, {"Discrete", tb::CollisionDetectionMode::Discrete},
        {"Continuous", tb::CollisionDetectionMode::Continuous},
        {"ContinuousDynamic", tb::CollisionDetectionMode::ContinuousDynamic},
        {"ContinuousSpeculative", tb::CollisionDetectionMode::ContinuousSpeculative})

namespace tb {

namespace {

// The Bullet body, brought up to date, or nullptr while the component is not in the world.
btRigidBody* liveBody(BodyProxy* proxy) {
    if (!proxy) return nullptr;
    proxy->world->ensureBuilt();
    // Tested after ensureBuilt, so the answer reflects the built world.
    return proxy->inWorld ? &*proxy->body : nullptr;
}

// Anything but a zero push wakes a sleeping body, or Bullet would leave it where it lies.
void wakeFor(btRigidBody& b, vec3 push) {
    if (push != vec3(0)) b.activate();
}

}  // namespace

void Rigidbody::onEnable() { engine().system<PhysicsWorld>().addRigidbody(*this); }

void Rigidbody::onDisable() {
    // findSystem may return null, in which case there is no world to leave.
    if (auto* w = engine().findSystem<PhysicsWorld>()) w->removeRigidbody(*this);
}

void Rigidbody::onDestroy() {
    if (auto* w = engine().findSystem<PhysicsWorld>()) w->dropRigidbody(*this);
}

vec3 Rigidbody::velocity() const {
    // Does not trigger a build, so reading stays cheap; until the body is in the world the stored
    // value is returned.
    if (proxy_ && proxy_->inWorld) return toGlm(proxy_->body->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(vec3 v) {
    // Stored before looking for a body, so a value set while out of the world is kept. For a
    // kinematic body nothing more happens.
    velocity_ = v;
    if (btRigidBody* b = liveBody(proxy_); b && !isKinematic) {
        b->setLinearVelocity(toBt(v));
        wakeFor(*b, v);
    }
}

bool Rigidbody::isSleeping() const {
    // Only full sleep counts; a body that merely wants to deactivate, or is not in the world,
    // reports false.
    return proxy_ && proxy_->inWorld && proxy_->body->getActivationState() == ISLAND_SLEEPING;
}

vec3 Rigidbody::angularVelocity() const {
    if (proxy_ && proxy_->inWorld) return toGlm(proxy_->body->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(vec3 w) {
    angularVelocity_ = w;
    if (btRigidBody* b = liveBody(proxy_); b && !isKinematic) {
        b->setAngularVelocity(toBt(w));
        wakeFor(*b, w);
    }
}

void Rigidbody::addForce(vec3 force, ForceMode mode) {
    btRigidBody* b = liveBody(proxy_);
    // Kinematic bodies ignore pushes. Leaving here also keeps them away from the division by
    // inverse mass below.
    if (!b || proxy_->kinematic) return;
    wakeFor(*b, force);
    btVector3 f = toBt(force);
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Dividing by the inverse mass cancels Bullet's own mass scaling: with inverse mass
            // 0.5, a push of 3 becomes a force of 6 and accelerates the body by 3.
            b->applyCentralForce(f / b->getInvMass());
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // Setting the velocity directly bypasses the linear factor that Bullet's apply calls
            // use, so it is multiplied in here to keep frozen axes still.
            b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor());
            break;
    }
    // Force and Acceleration only accumulate until the world steps, so the velocity copied here
    // changes at once only for the other two modes.
    velocity_ = toGlm(b->getLinearVelocity());
}

void Rigidbody::addTorque(vec3 torque, ForceMode mode) {
    btRigidBody* b = liveBody(proxy_);
    if (!b || proxy_->kinematic) return;
    wakeFor(*b, torque);
    btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Applied straight to the spin, which leaves the inertia tensor out of it. One call
            // adds one fixed step's worth: 10 rad/s² over a 0.02 s step adds 0.2 rad/s.
            b->setAngularVelocity(b->getAngularVelocity() + t * Time::fixedDeltaTime * b->getAngularFactor());
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
            break;
    }
    angularVelocity_ = toGlm(b->getAngularVelocity());
}

void Rigidbody::addForceAtPosition(vec3 force, vec3 position, ForceMode mode) {
    btRigidBody* b = liveBody(proxy_);
    if (!b || proxy_->kinematic) return;
    wakeFor(*b, force);
    btVector3 f = toBt(force);
    // Bullet expects the lever arm relative to the body's origin, in world axes, not a world
    // position.
    btVector3 rel = toBt(position) - b->getWorldTransform().getOrigin();
    float m = 1.0f / b->getInvMass();
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            b->applyForce(f * m, rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            // Scaling by mass makes the linear change equal to the given vector, but the resulting
            // spin still depends on the body's inertia.
            b->applyImpulse(f * m, rel);
            break;
    }
    velocity_ = toGlm(b->getLinearVelocity());
    angularVelocity_ = toGlm(b->getAngularVelocity());
}

void Rigidbody::addExplosionForce(float explosionForce, vec3 explosionPosition, float explosionRadius,
                                  ForceMode mode) {
    // Written as a negation so that NaN is rejected along with zero and negative radii.
    if (!(explosionRadius > 0)) return;
    vec3 away = transform().position() - explosionPosition;
    float distance = glm::length(away);
    // At the very centre there is no direction to push along.
    if (distance >= explosionRadius || distance < 1e-6f) return;
    // The push fades linearly to zero at the radius: force 100, radius 10 and distance 4 give 60.
    // It acts centrally, so an explosion adds no spin.
    addForce(away / distance * (explosionForce * (1 - distance / explosionRadius)), mode);
}

TB_REGISTER(Rigidbody) {
    t.field("mass", &Rigidbody::mass);
    t.field("drag", &Rigidbody::drag);
    t.field("angularDrag", &Rigidbody::angularDrag);
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("constraints", &Rigidbody::constraints);
    t.field("collisionDetectionMode", &Rigidbody::collisionDetectionMode);
    // Registered through the accessors rather than the raw member, so a write reaches a live body
    // and a read reports its current motion.
    t.property<vec3>(
        "velocity", [](const Rigidbody& r) { return r.velocity(); },
        [](Rigidbody& r, vec3 v) { r.setVelocity(v); });
    t.property<vec3>(
        "angularVelocity", [](const Rigidbody& r) { return r.angularVelocity(); },
        [](Rigidbody& r, vec3 v) { r.setAngularVelocity(v); });
}

}  // namespace tb
