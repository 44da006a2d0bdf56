#pragma once
// How a force given to a rigid body is applied.
namespace tb {

enum class ForceMode {
    Force,           // newtons, integrated over the next physics step
    Acceleration,    // metres per second squared over the next step, mass ignored
    Impulse,         // newton seconds, applied at once
    VelocityChange,  // metres per second added at once, mass ignored
};

}  // namespace tb
