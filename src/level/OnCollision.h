#pragma once
// Relays the contacts of its object to handlers wired in data (a prop that blows up on impact).
// Each list gets the contact: the other object, its collider and the contact points. Handlers
// take `const Collision&`; the physics field formats included here let them be registered.
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsFieldIO.h"

namespace tb {

using OnCollisionEvent = EventList<const Collision&>;

class OnCollision : public Component {
  public:
    OnCollisionEvent onCollisionEnter;
    OnCollisionEvent onCollisionStay;
    OnCollisionEvent onCollisionExit;

    void onContactEnter(const Collision& c) override { onCollisionEnter.invoke(c); }
    void onContactStay(const Collision& c) override { onCollisionStay.invoke(c); }
    void onContactExit(const Collision& c) override { onCollisionExit.invoke(c); }
};

}  // namespace tb
