/*
 * Exposes the three trigger lists by name, so handlers can be wired to them in data.
 */
#include "level/OnTrigger.h"

#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"

namespace tb {

TB_REGISTER(OnTrigger) {
    t.field("onTriggerEnter", &OnTrigger::onTriggerEnter);
    t.field("onTriggerStay", &OnTrigger::onTriggerStay);
    t.field("onTriggerExit", &OnTrigger::onTriggerExit);
}

}  // namespace tb
