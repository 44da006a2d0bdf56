#pragma once
// An upright capsule moved by code: Move sweeps it through the world, sliding along what it
// hits, climbing steps up to stepOffset and slopes up to slopeLimit. It is not pushed by
// anything, but dynamic bodies collide with it and trigger volumes report it.
#include "platform/physics/Collider.h"
#include "platform/physics/CollisionFlags.h"

namespace tb {

class CharacterController : public Collider {
  public:
    float height = 2;         // end to end, metres
    float radius = 0.5f;      // metres
    vec3 center{0};           // local offset of the capsule's middle, metres
    float stepOffset = 0.3f;  // tallest step climbed without jumping, metres
    float slopeLimit = 45;    // steepest walkable slope, degrees
    float skinWidth = 0.08f;  // gap kept to geometry, metres (clamped to a sane range)

    // Moves by `displacement` (world metres), colliding and sliding; moves the transform.
    CollisionFlags Move(vec3 displacement);
    bool isGrounded() const { return grounded_; }
    // World velocity of the last move, metres per second.
    vec3 velocity() const { return velocity_; }
    CollisionFlags collisionFlags() const { return flags_; }

    // Bullet queries the motor ran for this capsule since it was created, so tests and
    // benchmarks can hold Move to its budget.
    struct MotorQueries {
        int64_t sweeps = 0;        // capsule sweeps (convex sweep tests)
        int64_t overlapTests = 0;  // push-out contact tests
        int64_t rays = 0;          // step-edge rays
    };
    const MotorQueries& motorQueries() const { return queries_; }

    ColliderShape shapeKind() const override { return ColliderShape::Character; }
    Bounds bounds() const override;

  private:
    friend struct PhysicsWorldImpl;
    bool grounded_ = false;
    vec3 velocity_{0};
    CollisionFlags flags_ = CollisionFlags::None;
    MotorQueries queries_;
};

}  // namespace tb
