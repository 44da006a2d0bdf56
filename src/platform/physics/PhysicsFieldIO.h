#pragma once
// Field formats of the physics values that registered fields and method arguments carry. Both
// come only from the physics world, so data and scenarios cannot give one; dumps show them.
#include "platform/data/FieldIO.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RaycastHit.h"

namespace tb {

// {"point", "normal", "distance", "collider": object path or null}.
template <>
struct FieldIO<RaycastHit> {
    static void read(RaycastHit&, const json&, ReadContext& ctx);
    static json write(const RaycastHit& h);
};

// {"gameObject": the other side's object path or null, "contactCount"}.
template <>
struct FieldIO<Collision> {
    static void read(Collision&, const json&, ReadContext& ctx);
    static json write(const Collision& c);
};

}  // namespace tb
