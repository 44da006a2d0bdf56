#pragma once
// An upright capsule moved by code: move() sweeps it through the world, sliding along what it
// hits, climbing steps up to stepOffset and slopes up to slopeLimit. It is not pushed by
// anything, but dynamic bodies collide with it and trigger volumes report it.
#include <array>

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

    // Moves by `displacement` (world metres), colliding and sliding; moves the transform.
    CollisionFlags move(vec3 displacement);
    bool isGrounded() const { return grounded_; }
    // World velocity of the last move, metres per second: the motion the move made, without
    // any push out of geometry the capsule started inside.
    vec3 velocity() const { return velocity_; }
    CollisionFlags collisionFlags() const { return flags_; }

    // Bullet queries the motor ran for this capsule since it was created, so tests and
    // benchmarks can hold move() to its budget.
    struct MotorQueries {
        int64_t sweeps = 0;        // capsule sweeps (convex sweep tests)
        int64_t overlapTests = 0;  // push-out contact tests
        int64_t rays = 0;          // step-edge rays
    };
    const MotorQueries& motorQueries() const { return queries_; }

    // The motor's memory of what was around the capsule when its last move ended clear of
    // everything; while all of it is unchanged the next move needs no push-out test.
    struct Surroundings {
        struct Neighbour {
            const void* object = nullptr;  // Bullet collision object and shape
            const void* shape = nullptr;
            vec3 lo{0}, hi{0};  // its box, metres
            std::array<float, 12> pose{};
            bool operator==(const Neighbour&) const = default;
        };
        static constexpr int kMaxNeighbours = 8;  // more than this: not kept, always tested
        bool valid = false;
        vec3 position{0}, offset{0};  // transform position and capsule centre offset, world metres
        float radius = 0, halfHeight = 0;
        int layer = 0;
        uint32_t collidesWith = 0;  // the layer's row of the collision matrix
        int count = 0;
        std::array<Neighbour, kMaxNeighbours> neighbours;
    };

    ColliderShape shapeKind() const override { return ColliderShape::Character; }
    Bounds bounds() const override;

  private:
    friend struct PhysicsWorldImpl;
    bool grounded_ = false;
    vec3 velocity_{0};
    CollisionFlags flags_ = CollisionFlags::None;
    MotorQueries queries_;

    Surroundings surroundings_;
};

}  // namespace tb
