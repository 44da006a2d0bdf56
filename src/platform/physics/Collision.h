#pragma once
// A contact as seen by one of the two touching colliders. Valid only during the call that
// receives it; keep Refs, not pointers, beyond that.
#include <vector>

#include "platform/core/Math.h"

namespace tb {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    vec3 point{0};
    vec3 normal{0, 1, 0};  // points from the other collider towards this one
    float separation = 0;  // metres, negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    GameObject* gameObject = nullptr;  // the other side: its rigid body's object, else its collider's
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other collider's rigid body, if any
    vec3 relativeVelocity{0};          // other body's velocity minus this body's, metres per second
    std::vector<ContactPoint> contacts;
    int contactCount = 0;

    Transform& transform() const;
    const ContactPoint& GetContact(int i) const { return contacts.at(size_t(i)); }
};

}  // namespace tb
