/*
 * Passes a character's move to the physics world's motor and computes an upright world box around
 * its capsule from the scaled fields.
 */
#include "platform/physics/CharacterController.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

CollisionFlags CharacterController::move(vec3 displacement) {
    // An inactive controller keeps the flags and velocity of its last move.
    if (!isActiveAndEnabled()) return CollisionFlags::None;
    return engine().system<PhysicsWorld>().impl().moveCharacter(*this, displacement);
}

Bounds CharacterController::bounds() const {
    const Transform& t = transform();
    vec3 s = glm::abs(t.lossyScale());
    float r = std::abs(radius) * std::max(s.x, s.z);
    // The two caps set the least height: height 0.6 with radius 0.5 at scale 1 gives 0.5, not 0.3.
    float half = std::max(std::abs(height) * s.y * 0.5f, r);
    return {t.position() + t.rotation() * (center * t.lossyScale()), vec3(r, half, r)};
}

TB_REGISTER(CharacterController) {
    t.base<Collider>();
    t.field("height", &CharacterController::height);
    t.field("radius", &CharacterController::radius);
    t.field("center", &CharacterController::center);
    t.field("stepOffset", &CharacterController::stepOffset);
    t.field("slopeLimit", &CharacterController::slopeLimit);
}

}  // namespace tb
