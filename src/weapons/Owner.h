#pragma once
// Whose blade or projectile something is, and so whom it can hurt.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class Owner : int32_t { Player = 0, Enemy = 1 };

}  // namespace tb

TB_ENUM(tb::Owner, {"Player", tb::Owner::Player}, {"Enemy", tb::Owner::Enemy})
