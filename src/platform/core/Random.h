#pragma once
// Seeded random numbers, deterministic for a given seed on every platform.
#include <cstdint>

namespace tb {

class Random {
  public:
    explicit Random(uint64_t seed = 0) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint32_t next();
    // Uniform float in [0, 1].
    float value();
    // Uniform float in [min, max].
    float range(float min, float max) { return min + (max - min) * value(); }
    // Uniform integer in [min, max) (max excluded); min when the range is empty.
    int range(int min, int max);

  private:
    uint64_t s_[2];
};

// Two-dimensional Perlin noise mapped to about 0..1.
float perlinNoise(float x, float y);

}  // namespace tb
