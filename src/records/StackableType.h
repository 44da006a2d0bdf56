#pragma once
// Whether a weapon is used up (a counted stack of throws) or kept for good.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class StackableType : int32_t { NonStackable = 0, Stackable = 1 };

}  // namespace tb

TB_ENUM(tb::StackableType, {"NonStackable", tb::StackableType::NonStackable},
        {"Stackable", tb::StackableType::Stackable})
