#pragma once
// Kind of item a weapon record describes; nothing branches on it.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class ItemType : int32_t { Weapon = 0 };

}  // namespace tb

TB_ENUM(tb::ItemType, {"Weapon", tb::ItemType::Weapon})
