// The portable shortest-float text (the browser build's) names the same number as to_chars's,
// so dumps print the same bytes in both builds.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "platform/data/FieldIO.h"

namespace tb {
namespace {

float fromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Both texts as the double they read as: that double is what a dump prints.
void expectSameNumber(float f) {
    char reference[32], portable[32];
    auto [end, ec] = std::to_chars(reference, reference + sizeof reference, f);
    *end = '\0';
    std::string p(detail::shortestFloatTextPortable(f, portable));
    ASSERT_EQ(std::strtod(reference, nullptr), std::strtod(p.c_str(), nullptr))
        << "float bits " << std::hex << std::bit_cast<uint32_t>(f) << ": to_chars " << reference
        << ", portable " << p;
}

TEST(ShortestFloatText, PortableFormAgreesWithToCharsOnEveryKindOfFloat) {
    // Powers of two (where the gap below is half the gap above), their neighbours, and
    // subnormals, then a fixed-seed sample of every other bit pattern.
    for (int e = -149; e <= 127; ++e) {
        float p = std::ldexp(1.0f, e);
        for (float f : {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY), -p}) expectSameNumber(f);
    }
    for (float f : {0.1f, 0.2f, 1 / 3.0f, 16.7f, 1e-7f, 3.4e38f, 9.81f, 0.02f, 123456.789f})
        expectSameNumber(f);
    std::mt19937 random(12345);
    for (int i = 0; i < 300000; ++i) {
        float f = fromBits(uint32_t(random()));
        if (std::isfinite(f) && f != 0) expectSameNumber(f);
    }
}

}  // namespace
}  // namespace tb
