#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/RenderSettings.h"
#include "render/RenderTestSupport.h"

namespace {

using namespace tb;
using tbtest::GlScene;

// Squared differences between neighbouring pixels: how much fine detail the picture shows.
double detail(const std::vector<uint8_t>& px, int w, int h) {
    double e = 0;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const double dx = p[4] - p[0], dy = p[size_t(w) * 4] - p[0];
            e += dx * dx + dy * dy;
        }
    return e;
}

class TextureDetail : public GlScene {
  protected:
    Material* wall = nullptr;
    void SetUp() override {
        GlScene::SetUp();
        if (IsSkipped()) return;
        // A wall filling the view; the texture spread over 16 m puts fewer texels than pixels on it, so
        // every level dropped shows.
        wall = &box({0, 0, 3}, {0.8f, 0.8f, 0.8f, 1}, {8, 8, 0.2f})->getComponent<MeshRenderer>()->material();
        wall->textureTiling = 16;
    }
    std::vector<uint8_t> at(int limit) {
        engine.system<RenderSystem>().settings().setTextureDetailLimit(limit);
        return render();
    }
};

TEST_F(TextureDetail, EachStepOfTheLimitDrawsTheSurfaceTextureCoarserAndAPlainSurfaceIgnoresIt) {
    auto full = at(0);
    double previous = detail(full, kW, kH);
    EXPECT_GT(previous, 1e5) << "the texture shows";
    for (int limit : {1, 2, 3}) {
        SCOPED_TRACE(limit);
        double now = detail(at(limit), kW, kH);
        EXPECT_LT(now, previous * 0.9);
        previous = now;
    }
    EXPECT_EQ(at(0), full) << "back to full detail";

    wall->textureTiling = 0;
    auto plain = at(0);
    EXPECT_LT(detail(plain, kW, kH), 1e3) << "a plain surface has no texture";
    EXPECT_EQ(at(3), plain);
}

}  // namespace
