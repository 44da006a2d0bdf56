#pragma once
// Vectors, rotations and colours of the game: glm with the game's conventions.
// Euler angles are degrees, applied roll about z, then pitch about x, then yaw about y (R = Ry*Rx*Rz).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>
#include <vector>

namespace tb {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

inline constexpr vec3 kUp{0, 1, 0};
inline constexpr vec3 kRight{1, 0, 0};
inline constexpr vec3 kForward{0, 0, 1};

// Rotation from Euler angles in degrees (x pitch, y yaw, z roll).
inline quat eulerToQuat(vec3 deg) {
    vec3 r = glm::radians(deg);
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, vec3(0, 0, 1));
}

// Euler angles in degrees (x pitch, y yaw, z roll), each in [0, 360).
inline vec3 quatToEuler(quat q) {
    float yaw, pitch, roll;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), yaw, pitch, roll);
    vec3 d = glm::degrees(vec3(pitch, yaw, roll));
    for (int i = 0; i < 3; ++i) {
        d[i] = std::fmod(d[i], 360.0f);
        if (d[i] < 0) d[i] += 360.0f;
        if (d[i] >= 360.0f) d[i] = 0;
    }
    return d;
}

// Interpolation factors of the form rate * frame time are limited to 0..1.
inline float clamp01(float k) { return std::clamp(k, 0.0f, 1.0f); }
inline float lerp(float a, float b, float k) { return a + (b - a) * clamp01(k); }
inline vec3 lerp(vec3 a, vec3 b, float k) { return a + (b - a) * clamp01(k); }
inline quat slerp(quat a, quat b, float k) { return glm::slerp(a, b, clamp01(k)); }

// Normalised copy; vectors of length 0.00001 or less normalise to zero.
inline vec3 normalizedOrZero(vec3 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : vec3(0);
}

// The rotation that turns +z to `forward` (a unit vector) with +y as near `up` as it can be. When
// `forward` runs along `up` (a hook straight overhead), a world axis across it serves as up
// instead, so the result is a rotation and not NaN.
inline quat lookRotation(vec3 forward, vec3 up = vec3(0, 1, 0)) {
    const float along = glm::dot(forward, up);
    if (along * along >= 0.9998f * glm::dot(up, up))
        return glm::quatLookAtLH(forward, std::abs(forward.z) < 0.9f ? vec3(0, 0, 1) : vec3(1, 0, 0));
    return glm::quatLookAtLH(forward, up);
}

// Scales v down to length maxLen when it is longer, keeping its direction.
inline vec3 clampLength(vec3 v, float maxLen) {
    float sq = glm::dot(v, v);
    return sq > maxLen * maxLen ? v * (maxLen / std::sqrt(sq)) : v;
}
inline vec2 clampLength(vec2 v, float maxLen) {
    float sq = glm::dot(v, v);
    return sq > maxLen * maxLen ? v * (maxLen / std::sqrt(sq)) : v;
}

// Angle in degrees between two vectors.
inline float angleBetween(vec3 a, vec3 b) {
    float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (d < 1e-15f) return 0;
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / d, -1.0f, 1.0f)));
}

// RGBA colour, floats 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static Color lerp(const Color& x, const Color& y, float k) {
        k = clamp01(k);
        return {x.r + (y.r - x.r) * k, x.g + (y.g - x.g) * k, x.b + (y.b - x.b) * k, x.a + (y.a - x.a) * k};
    }
};

// Maps 0..1 to a colour through sorted keys, blending linearly between neighbours.
struct Gradient {
    struct Key {
        float time = 0;
        Color color;
    };
    std::vector<Key> keys;  // sorted by time
    Color evaluate(float t) const {
        if (keys.empty()) return {};
        if (t <= keys.front().time) return keys.front().color;
        for (size_t i = 1; i < keys.size(); ++i)
            if (t <= keys[i].time) {
                float span = keys[i].time - keys[i - 1].time;
                return Color::lerp(keys[i - 1].color, keys[i].color,
                                   span > 0 ? (t - keys[i - 1].time) / span : 1);
            }
        return keys.back().color;
    }
};

// Bit set of physics layers 0..31.
struct LayerMask {
    uint32_t bits = 0;
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
    static LayerMask all() { return {0xffffffffu}; }
    friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

}  // namespace tb
