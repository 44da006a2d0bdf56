#pragma once
// Push button or on/off toggle.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class ButtonType : int32_t { Toggle = 0, NonToggle = 1 };

}  // namespace tb

TB_ENUM(tb::ButtonType, {"Toggle", tb::ButtonType::Toggle}, {"NonToggle", tb::ButtonType::NonToggle})
