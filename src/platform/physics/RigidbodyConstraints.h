/*
 * Defines the axis flags as a typed bit set, with operators that spare callers the casts a scoped
 * enum would need.
 */
#pragma once
// Axes a rigid body may not move along or turn about (world axes). Bit flags.
#include <cstdint>

namespace tb {

enum class RigidbodyConstraints : uint32_t {
    None = 0,
    // Bit 0 is unused, so the position flags add up to 14, the rotation flags to 112 and FreezeAll
    // to 126.
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
// Masked to the defined flags so that a complement is still a valid set: ~FreezePosition gives
// 112, exactly FreezeRotation.
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~uint32_t(a) & uint32_t(RigidbodyConstraints::FreezeAll));
}
constexpr bool hasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (set & flags) != RigidbodyConstraints::None;
}

}  // namespace tb
