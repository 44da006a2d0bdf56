/*
 * Registers the three contact lists under their own names, so data can wire handlers to each.
 */
#include "level/OnCollision.h"

#include "platform/data/Registry.h"
#include "platform/physics/Collision.h"

namespace tb {

TB_REGISTER(OnCollision) {
    t.field("onCollisionEnter", &OnCollision::onCollisionEnter);
    t.field("onCollisionStay", &OnCollision::onCollisionStay);
    t.field("onCollisionExit", &OnCollision::onCollisionExit);
}

}  // namespace tb
