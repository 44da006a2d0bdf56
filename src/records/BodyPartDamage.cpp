/*
 * Registers the body region and damage amount of a row under their names.
 */
#include "records/BodyPartDamage.h"

#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(BodyPartDamage) {
    t.field("bodyPartDamageType", &BodyPartDamage::bodyPartDamageType);
    t.field("damageAmount", &BodyPartDamage::damageAmount);
}

}  // namespace tb
