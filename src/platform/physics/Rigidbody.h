#pragma once
// A simulated body. Colliders on its object and on descendants without a rigid body of their
// own form its shape. The body's origin (and centre of mass) is the object's origin.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/CollisionDetectionMode.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/RigidbodyConstraints.h"

namespace tb {

struct BodyProxy;

class Rigidbody : public Component {
  public:
    float mass = 1;             // kilograms
    float drag = 0;             // linear damping, 1/seconds
    float angularDrag = 0.05f;  // angular damping, 1/seconds
    bool useGravity = true;
    bool isKinematic = false;  // moved by its transform, pushes dynamic bodies, ignores forces
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    vec3 velocity() const;  // metres per second
    void setVelocity(vec3 v);
    vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(vec3 w);
    // Put to sleep by Bullet after resting for a while; anything that should move it wakes it.
    bool isSleeping() const;

    void addForce(vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(vec3 torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(vec3 force, vec3 position, ForceMode mode = ForceMode::Force);
    // A push along centre -> body of explosionForce * (1 - distance / explosionRadius), in `mode`
    // (an impulse, or a force over the next physics step); nothing at or beyond the radius, and
    // no upward bias.
    void addExplosionForce(float explosionForce, vec3 explosionPosition, float explosionRadius,
                           ForceMode mode = ForceMode::Impulse);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend struct PhysicsWorldImpl;
    BodyProxy* proxy_ = nullptr;  // owned by the physics world while enabled
    BodyProxy* kept_ = nullptr;   // the world's record while disabled, reused on enabling
    vec3 velocity_{0};            // kept while the body is out of the world
    vec3 angularVelocity_{0};
};

}  // namespace tb
