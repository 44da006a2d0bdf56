#pragma once
// Which sides of a character capsule touched something during a move. Bit flags.
#include <cstdint>

namespace tb {

enum class CollisionFlags : uint32_t {
    None = 0,
    Sides = 1u << 0,
    Above = 1u << 1,
    Below = 1u << 2,
};

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(uint32_t(a) | uint32_t(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(uint32_t(a) & uint32_t(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool hasAny(CollisionFlags set, CollisionFlags flags) {
    return (set & flags) != CollisionFlags::None;
}

}  // namespace tb
