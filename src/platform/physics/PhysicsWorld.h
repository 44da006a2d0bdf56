#pragma once
// The physics simulation of an engine, on Bullet. Reached by engine.system<PhysicsWorld>().
//
// Stepped exactly once per engine physics tick (0.02 s), after every component's physics
// step: transforms of kinematic bodies, triggers, character capsules and moved static
// colliders go to the world first; dynamic bodies write their poses back after. Trigger and
// contact notifications are buffered during the step and delivered after it, with every
// reference re-checked, to the components of both colliders' objects and, for colliders on
// child objects, of the rigid body's object. A collider that is deactivated or destroyed
// mid-overlap gets no further calls; its partner receives the exit only when the collider
// still exists. Only touches with a component on either side that takes the call are
// followed, so a listener added while its object already touches something hears an enter.
//
// Resting dynamic bodies sleep (Bullet's deactivation) until something should move them:
// forces, velocity or pose writes, settings changes, an awake body's touch, or the removal or
// change of what they rest on. Kinematic bodies and characters never sleep.
//
// Layers 0..31: two colliders interact only when their layers collide in the matrix.
// Queries (raycast, sphereCast, overlapSphere) never see trigger colliders, and see a
// collider when its object's layer is in the mask. They use the world as of the last step
// or syncTransforms(); colliders added since are built on demand.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Math.h"
#include "platform/physics/RaycastHit.h"

namespace tb {

class Engine;
class Collider;
class Rigidbody;
class CharacterController;
class Joint;
struct PhysicsWorldImpl;

// What the world's syncs have done so far.
struct PhysicsStats {
    int64_t fullSyncs = 0;     // over every collider and body outside a step (syncTransforms)
    int64_t partialSyncs = 0;  // over only what joined or changed since, before a query or body call
    int64_t ownerLookups = 0;  // colliders whose rigid body, character and listeners were looked up
    int64_t pairChecks = 0;    // overlapping broadphase boxes weighed against the layers and roles
};

class PhysicsWorld : public EngineSystem {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    vec3 gravity{0, -9.81f, 0};  // metres per second squared

    // The broadphase stretches a moving object's box ahead of it by this share of its half size,
    // so limbs running in a crowd are re-sorted (and searched for new pairs) every few steps
    // instead of every step. Pairs stay exact: only more candidates reach the narrow phase.
    static constexpr float kBroadphasePrediction = 0.5f;

    // Layer collision matrix; every pair collides until told otherwise.
    void setLayerCollision(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;
    // Reads {"gravity": [x, y, z], "ignore": [[a, b], ...]}; throws DataError naming the file
    // and the JSON path on bad data. physics.json of the data folder is read at start-up.
    void loadSettings(const std::string& file);

    // Closest hit along the ray, within maxDistance metres; `direction` need not be unit length.
    std::optional<RaycastHit> raycast(vec3 origin, vec3 direction, float maxDistance,
                                      LayerMask mask = LayerMask::all()) const;
    // Closest hit of a sphere swept along the direction. Colliders the sphere already
    // overlaps at the origin are not reported.
    std::optional<RaycastHit> sphereCast(vec3 origin, float radius, vec3 direction, float maxDistance,
                                         LayerMask mask = LayerMask::all()) const;
    // Clears `out`, then adds every collider whose volume lies at least partly inside the
    // sphere, each once. Allocates nothing when `out` has the capacity. Returns out.size().
    int overlapSphere(vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& out) const;

    // Pushes moved transforms and changed collider settings to the world now.
    void syncTransforms();
    // Physics steps taken so far.
    int64_t stepCount() const;
    const PhysicsStats& stats() const;

    // EngineSystem.
    void physicsTick(float dt) override;
    void objectStructureChanged(GameObject& go) override;
    void sceneActivated() override;

    // Called by the components themselves. Removing (on disabling) keeps the component's
    // records and Bullet objects out of the world, so enabling it again (a pooled object coming
    // back) allocates nothing; dropping (on destruction) frees them.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void dropCollider(Collider& c);
    void addRigidbody(Rigidbody& rb);
    void removeRigidbody(Rigidbody& rb);
    void dropRigidbody(Rigidbody& rb);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);

  private:
    friend class CharacterController;  // its move() runs the motor on the world's Bullet state
    PhysicsWorldImpl& impl() const { return *impl_; }
    std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace tb
