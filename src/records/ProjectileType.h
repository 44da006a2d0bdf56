#pragma once
// Whether a thrown object sticks into what it hits.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class ProjectileType : int32_t { Sticky = 0, NonSticky = 1 };

}  // namespace tb

TB_ENUM(tb::ProjectileType, {"Sticky", tb::ProjectileType::Sticky},
        {"NonSticky", tb::ProjectileType::NonSticky})
