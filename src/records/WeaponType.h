#pragma once
// What a weapon's shot does: swing, throw or fire a hit ray.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class WeaponType : int32_t { Melle = 0, Projectile = 1, Gun = 2 };

}  // namespace tb

TB_ENUM(tb::WeaponType, {"Melle", tb::WeaponType::Melle}, {"Projectile", tb::WeaponType::Projectile},
        {"Gun", tb::WeaponType::Gun})
