// lookRotation: +z turned onto the direction asked for, with up kept where it can be, and a
// rotation (never NaN) when the direction runs along up.
#include <gtest/gtest.h>

#include "platform/core/Math.h"

namespace {

using namespace tb;

TEST(LookRotation, TurnsForwardOntoTheDirectionEvenAlongUp) {
    const struct {
        const char* what;
        vec3 forward, up;
    } cases[] = {
        {"level", glm::normalize(vec3(1, 0, 1)), {0, 1, 0}},
        {"straight up", {0, 1, 0}, {0, 1, 0}},
        {"straight down", {0, -1, 0}, {0, 1, 0}},
        {"along an up of +z", {0, 0, 1}, {0, 0, 1}},
        {"a long up vector", {0, 1, 0}, {0, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const quat q = lookRotation(c.forward, c.up);
        EXPECT_NEAR(glm::length(q), 1, 1e-5f);
        EXPECT_LT(glm::length(q * vec3(0, 0, 1) - c.forward), 1e-4f);
    }
    // Away from up, the result is the plain look rotation.
    const vec3 f = glm::normalize(vec3(1, 0.2f, 1));
    const quat plain = glm::quatLookAtLH(f, vec3(0, 1, 0));
    EXPECT_EQ(lookRotation(f), plain);
}

}  // namespace
