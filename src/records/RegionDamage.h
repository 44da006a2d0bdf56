#pragma once
// The per-region damage lookup every weapon shares: each row of the table whose region is the
// one hit makes its own damage call, in table order; the walk does not stop at the first match,
// and a region without a row takes nothing.
#include <vector>

#include "records/BodyPartDamage.h"

namespace tb {

// Calls hit(damageAmount) once per matching row, with whatever per-row effect the caller adds.
template <class Hit>
void ApplyRegionDamage(const std::vector<BodyPartDamage>& table, BodyPartDamageType region, Hit&& hit) {
    for (const BodyPartDamage& row : table)
        if (row.bodyPartDamageType == region) hit(row.damageAmount);
}

}  // namespace tb
