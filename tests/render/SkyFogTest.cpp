// The camera's sky and fog as drawn: the gradient fills what no surface covers instead of the flat
// background, the fog pulls far surfaces toward the horizon colour, and a textured material shows
// its picture's colours.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "platform/geometry/Bitmap.h"
#include "platform/render/Light.h"

namespace {

using namespace tb;
using tbtest::GlScene;
using tbtest::Rgba;

class SkyFog : public GlScene {
  protected:
    void SetUp() override {
        GlScene::SetUp();
        if (!backend) return;
        camera->backgroundColor = {0, 0, 0, 1};
        camera->farClip = 500;
        camera->skyZenith = {0, 0, 1, 1};
        camera->skyHorizon = {0, 1, 0, 1};
        camera->skyGround = {1, 0, 0, 1};
        camera->sunGlow = 0;
    }
};

TEST_F(SkyFog, TheSkyIsAGradientFromTheGroundColourThroughTheHorizonToTheZenith) {
    box({0, 0, 5}, {1, 1, 1, 1}, vec3(0.2f));  // something to draw, so the frame is not a menu's
    camera->sky = true;
    camera->transform().setRotation(eulerToQuat({-30, 0, 0}));  // looking up a little
    auto px = render();
    Rgba top = at(px, kW / 2, kH - 1), mid = at(px, kW / 2, kH / 2 - 20), low = at(px, 2, 2);
    EXPECT_GT(top.b, 150) << "towards the zenith";
    EXPECT_GT(mid.g, top.g) << "greener toward the horizon";
    EXPECT_GT(top.r + top.g + top.b, 0) << "not the flat background";
    // Looking down, under the horizon, with nothing else in view: the sky is still drawn.
    camera->transform().setRotation(eulerToQuat({40, 0, 0}));
    px = render();
    EXPECT_GT(at(px, 2, 2).r, 150) << "the ground colour below the horizon";
    EXPECT_LT(low.r, at(px, 2, 2).r);

    camera->sky = false;
    px = render();
    Rgba flat = at(px, kW / 2, kH - 1);
    EXPECT_EQ(flat.r + flat.g + flat.b, 0) << "without a sky the background stays flat";
}

TEST_F(SkyFog, FarSurfacesFadeToTheHorizonColourNearOnesKeepTheirs) {
    camera->sky = true;
    camera->fogStart = 20;
    camera->fogEnd = 60;
    box({-1.5f, 0, 5}, {1, 0, 1, 1});                  // near: magenta, no fog
    box({40, 0, 100}, {1, 0, 1, 1}, vec3(30, 30, 1));  // beyond the fog's end: horizon green
    auto px = render();
    Rgba nearBox = at(px, kW / 2 - 30, kH / 2), farBox = at(px, 120, kH / 2);
    EXPECT_GT(nearBox.r, 100);
    EXPECT_LT(nearBox.g, 40);
    EXPECT_GT(farBox.g, 200) << "fogged to the horizon";
    EXPECT_LT(farBox.r, 40);
    // The same box with the fog pushed past it shows its own colour.
    camera->fogStart = 400;
    camera->fogEnd = 500;
    px = render();
    farBox = at(px, 120, kH / 2);
    EXPECT_GT(farBox.r, 100);
    EXPECT_LT(farBox.g, 40);
}

TEST_F(SkyFog, AMaterialsPictureTintsItsColourOverTheWorld) {
    // Left half red, right half blue, over 8 m: world x 0..4 reads red, -4..0 blue.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            rgba.insert(rgba.end(), {uint8_t(x < 8 ? 255 : 0), 0, uint8_t(x < 8 ? 0 : 255), 255});
    Bitmap picture = makeBitmap("textures/test.png", 16, 16, rgba);
    GameObject* wall = box({0, 0, 4}, {1, 1, 1, 1}, vec3(8, 8, 1));
    Material& m = wall->getComponent<MeshRenderer>()->material();
    m.emission = {0.3f, 0.3f, 0.3f, 1};  // lit evenly whatever the light
    m.setImage(&picture);
    m.textureTiling = 8;
    auto px = render();
    Rgba right = at(px, kW / 2 + 30, kH / 2), left = at(px, kW / 2 - 30, kH / 2);
    EXPECT_GT(right.r, right.b + 60) << right.r << " " << right.g << " " << right.b;
    EXPECT_GT(left.b, left.r + 60) << left.r << " " << left.g << " " << left.b;
}

}  // namespace
