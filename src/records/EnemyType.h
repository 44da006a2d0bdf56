#pragma once
// The kind of an enemy, for designers: both kinds run the same code, and the kind shows in the
// enemy's animation data and in which of its kind-specific fields are filled.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class EnemyType : int32_t { Gunner = 0, Meller = 1 };

}  // namespace tb

TB_ENUM(tb::EnemyType, {"Gunner", tb::EnemyType::Gunner}, {"Meller", tb::EnemyType::Meller})
