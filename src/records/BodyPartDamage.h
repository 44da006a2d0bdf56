#pragma once
// One row of a per-region damage table: the damage of one hit on one body region.
#include "records/BodyPartDamageType.h"

namespace tb {

struct BodyPartDamage {
    static constexpr bool tbPlain = true;
    BodyPartDamageType bodyPartDamageType = BodyPartDamageType::HeadRegion;
    int damageAmount = 100;
};

}  // namespace tb
