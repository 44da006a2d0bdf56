#include <gtest/gtest.h>

#include "platform/render/ChromaticAberration.h"
#include "platform/render/PostProcessVolume.h"
#include "render/RenderTestSupport.h"

namespace {

using namespace tb;
using tbtest::GlScene;
using tbtest::Rgba;

class GlBackendScene : public GlScene {};

TEST_F(GlBackendScene, ARedCubeInFrontOfTheCameraIsRedAtTheCentreAndOneBehindIsNotSeen) {
    GameObject* b = box({0, 0, 3}, {1, 0, 0, 1});
    auto px = render();
    EXPECT_TRUE(isRed(at(px, kW / 2, kH / 2)));
    Rgba corner = at(px, 2, 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0) << "background is black";

    b->transform().setPosition({0, 0, -3});
    px = render();
    EXPECT_EQ(count(px, isRed), 0);
}

TEST_F(GlBackendScene, AWiderFieldOfViewDrawsTheCubeSmaller) {
    box({0, 0, 3}, {1, 0, 0, 1});
    int previous = kW * kH + 1;
    for (float fov : {30.0f, 60.0f, 100.0f}) {
        camera->fieldOfView = fov;
        int red = count(render(), isRed);
        EXPECT_GT(red, 0) << "fov " << fov;
        EXPECT_LT(red, previous) << "fov " << fov;
        previous = red;
    }
}
}  // namespace
