#pragma once
// Area ids and polygon flags of baked meshes (Detour filters match on the flags).
#include <cstdint>

namespace tb {

inline constexpr unsigned char kNavAreaGround = 1;
inline constexpr unsigned char kNavAreaJump = 2;
inline constexpr uint16_t kNavFlagWalk = 1;
inline constexpr uint16_t kNavFlagJump = 2;

}  // namespace tb
