#pragma once
// What a ray cast or sweep hit.
#include "platform/core/Math.h"

namespace tb {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct RaycastHit {
    vec3 point{0};         // world contact point
    vec3 normal{0, 1, 0};  // world surface normal at the point, facing the caster
    float distance = 0;    // metres along the direction from the origin (for sweeps: travel of the sphere)
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's attached rigid body, if any

    // The rigid body's object when there is one, else the collider's.
    GameObject* gameObject() const;
    Transform& transform() const;
};

}  // namespace tb
