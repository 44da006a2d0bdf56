#pragma once
// Which kind of controls a build targets; nothing reads it yet.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class InputType : int32_t { PC = 0, Mobile = 1 };

}  // namespace tb

TB_ENUM(tb::InputType, {"PC", tb::InputType::PC}, {"Mobile", tb::InputType::Mobile})
