// Construction and teardown of the physics world. The other concerns live beside it:
// PhysicsWorldSettings, PhysicsWorldRegistration, PhysicsWorldShapes, PhysicsWorldSync,
// PhysicsWorldStep, PhysicsWorldQueries, PhysicsWorldJoints and CharacterMotor.
#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o, Engine& e) : owner(o), engine(e) {
    // All bits set: every layer pair collides until settings clear some.
    layerMatrix.fill(0xffffffffu);
    filter = makePairFilter(*this);
    world.getPairCache()->setOverlapFilterCallback(filter.get());
    world.setGravity(toBt(owner.gravity));
    appliedGravity = owner.gravity;
    broadphase.setVelocityPrediction(PhysicsWorld::kBroadphasePrediction);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    // Constraints refer to bodies, so they go before any body leaves the world.
    removeAllJoints();
    for (auto& cp : colliders)
        if (cp->inWorld && cp->object) world.removeCollisionObject(cp->object.get());
    for (auto& bp : bodies)
        if (bp->inWorld) world.removeRigidBody(&*bp->body);
    // Components may outlive the world, so their pointers to its records are cleared. Parked
    // records are reached through parkedFor, since their collider is null.
    for (auto& cp : colliders) cp->collider->proxy_ = nullptr;
    for (auto& bp : bodies) bp->rb->proxy_ = nullptr;
    for (auto& cp : parkedColliders) cp->parkedFor->kept_ = nullptr;
    for (auto& bp : parkedBodies) bp->parkedFor->kept_ = nullptr;
}

// gravity is declared before impl_, so it already holds its default when the PhysicsWorldImpl
// constructor reads it.
PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<PhysicsWorldImpl>(*this, engine)) {
    impl_->loadDefaultSettings();
}

// Defined here because unique_ptr needs the complete PhysicsWorldImpl to delete it.
PhysicsWorld::~PhysicsWorld() = default;

}  // namespace tb
