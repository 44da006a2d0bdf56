#pragma once
// How a rigid body looks for collisions between physics steps.
namespace tb {

enum class CollisionDetectionMode {
    Discrete,               // overlap tests at step positions only
    Continuous,             // swept against static geometry so fast bodies do not tunnel
    ContinuousDynamic,      // swept against everything
    ContinuousSpeculative,  // predictive contacts from the body's motion over the step
};

}  // namespace tb
