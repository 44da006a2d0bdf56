#pragma once
// Relays the contacts of its object to handlers wired in data (a prop that blows up on impact).
// Each list gets the contact: the other object, its collider and the contact points.
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collision.h"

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

// Handlers of these lists take `const Collision&`; registering one needs this header. A contact
// exists only while the physics step reports it, so data and scenario calls cannot make one.
template <>
struct FieldIO<Collision> {
    static void read(Collision&, const json&, ReadContext& ctx) {
        ctx.fail("a collision comes from the physics step and cannot be given in data");
    }
    static json write(const Collision& c) {
        return {{"gameObject", c.gameObject ? json(c.gameObject->path()) : json(nullptr)},
                {"contactCount", c.contactCount}};
    }
};

}  // namespace tb
