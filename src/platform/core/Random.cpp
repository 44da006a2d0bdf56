/*
 * Expands one 64-bit seed into two state words and steps them for each number, so the same seed
 * and order of calls repeat the same results.
 */
#include "platform/core/Random.h"

#include <glm/gtc/noise.hpp>

namespace tb {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::setSeed(uint64_t seed) {
    s_[0] = splitmix(seed);
    // The first call advanced the seed, so the two words differ and cannot both be zero, a state
    // next() would never leave.
    s_[1] = splitmix(seed);
}

// xorshift128+: small, fast and the same on every platform.
uint32_t Random::next() {
    uint64_t a = s_[0];
    const uint64_t b = s_[1];
    s_[0] = b;
    a ^= a << 23;
    s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
    return uint32_t((s_[1] + b) >> 32);
}

float Random::value() { return float(next() >> 8) / float((1u << 24) - 1); }

int Random::range(int min, int max) {
    if (max <= min) return min;
    uint32_t span = uint32_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t(next() % span));
}

float perlinNoise(float x, float y) { return (glm::perlin(glm::vec2(x, y)) + 1.0f) * 0.5f; }

}  // namespace tb
