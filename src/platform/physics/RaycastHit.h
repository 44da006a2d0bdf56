#pragma once
// What a ray cast or sweep hit. It may be kept across frames: the collider and body are weak
// references that read as empty once destroyed.
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct RaycastHit {
    vec3 point{0};         // world contact point
    vec3 normal{0, 1, 0};  // world surface normal at the point, facing the caster
    float distance = 0;    // metres along the direction from the origin (for sweeps: travel of the sphere)
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // the collider's attached rigid body, if any

    // The rigid body's object when there is one, else the collider's; nullptr once both are gone.
    GameObject* gameObject() const;
    // That object's transform; nullptr once both are gone.
    Transform* transform() const;
};

}  // namespace tb
