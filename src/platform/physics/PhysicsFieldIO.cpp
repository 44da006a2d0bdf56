/*
 * Writes ray hits and collisions out as JSON and refuses to read either, reporting a failure
 * through the read context and leaving the value untouched.
 */
#include "platform/physics/PhysicsFieldIO.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace tb {

void FieldIO<RaycastHit>::read(RaycastHit&, const json&, ReadContext& ctx) {
    ctx.fail("a ray hit cannot be given in data");
}

json FieldIO<RaycastHit>::write(const RaycastHit& h) {
    json j = json::object();
    j["point"] = FieldIO<vec3>::write(h.point);
    j["normal"] = FieldIO<vec3>::write(h.normal);
    j["distance"] = h.distance;
    // A hit without a collider still writes the key, with null.
    Collider* c = h.collider.get();
    j["collider"] = c ? json(c->gameObject().path()) : json(nullptr);
    return j;
}

void FieldIO<Collision>::read(Collision&, const json&, ReadContext& ctx) {
    ctx.fail("a collision comes from the physics step and cannot be given in data");
}

// The contact points are left out; only their count is written.
json FieldIO<Collision>::write(const Collision& c) {
    return {{"gameObject", c.gameObject ? json(c.gameObject->path()) : json(nullptr)},
            {"contactCount", c.contactCount}};
}

}  // namespace tb
