// The settings change the drawn picture: level 1 drawn offscreen through the GL backend, the same
// frame at two render scales and with post-processing on and off, set through the settings service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/render/ChromaticAberration.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Offscreen.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/render/RenderSystem.h"
#include "records/SettingsPreset.h"
#include "settings/SettingsManager.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
constexpr int kW = 480, kH = 270;

using Picture = std::vector<uint8_t>;  // RGBA, bottom row first

int channel(const Picture& p, int x, int y, int c) { return p[(size_t(y) * kW + size_t(x)) * 4 + size_t(c)]; }

// High-frequency energy: the sum of squared differences between neighbouring pixels, over the
// colour channels. A frame drawn smaller and scaled up spreads each edge over more pixels in
// smaller steps, so it has less.
double detail(const Picture& p) {
    double e = 0;
    for (int y = 0; y + 1 < kH; ++y)
        for (int x = 0; x + 1 < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                const double dx = channel(p, x + 1, y, c) - channel(p, x, y, c);
                const double dy = channel(p, x, y + 1, c) - channel(p, x, y, c);
                e += dx * dx + dy * dy;
            }
    return e;
}

class SettingsPicture : public ::testing::Test {
  protected:
    static inline std::unique_ptr<OffscreenContext> context;
    static inline std::string contextError;
    static void SetUpTestSuite() {
        if (!context) context = OffscreenContext::create(kW, kH, &contextError);
    }

    std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tb_picture_XXXXXX").string();
        return ::mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    Engine engine;
    GlBackend* backend = nullptr;
    SettingsManager* settings = nullptr;

    void SetUp() override {
        if (!context) GTEST_SKIP() << "no offscreen GL context: " << contextError;
        context->makeCurrent();
        context->resize(kW, kH);
        engine.screenWidth = kW;
        engine.screenHeight = kH;
        auto gl = std::make_unique<GlBackend>();
        gl->setOutput(context->framebuffer());
        backend = gl.get();
        engine.system<RenderSystem>().setBackend(std::move(gl));
        setPersistentFolder(engine, folder);
        installData(engine, defaultDataRoot());
        engine.scenes.loadScene(2);
        // A level run on its own: the settings service comes from its accessor, given the record.
        settings = SettingsManager::settingsManager(engine);
        settings->settingsPreset =
            dataLibrary(engine).record<SettingsPreset>(engine, "records/settings.json");
        engine.frame(1 / 60.0f);
        // The interface is drawn at full size whatever the render scale: only the world is compared.
        if (GameObject* hud = engine.findByPath("Player/Canvas")) hud->setActive(false);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The same frame again: time stands still, so only the settings differ between pictures.
    Picture draw() {
        engine.time.timeScale = 0;
        engine.frame(1 / 60.0f);
        return backend->readPixels(kW, kH);
    }
};

TEST_F(SettingsPicture, HalfRenderScaleDrawsAFrameWithLessDetailThanFullScale) {
    settings->ChangeRenderScale(1);
    const Picture full = draw();
    settings->ChangeRenderScale(0.5f);
    const Picture half = draw();
    EXPECT_EQ(backend->sceneWidth(), kW / 2);
    const double fullDetail = detail(full), halfDetail = detail(half);
    EXPECT_GT(fullDetail, 1e5) << "a level with edges to compare";
    EXPECT_LT(halfDetail, fullDetail * 0.75) << "the upscaled half-size frame is blockier";
    settings->ChangeRenderScale(1);
    EXPECT_EQ(draw(), full);
}

TEST_F(SettingsPicture, PostProcessingOffDrawsWithoutTheChromaticColourShift) {
    // The colour shift a grapple gives the level camera, held at full strength.
    auto* volume = PostProcessVolume::active(engine);
    ASSERT_NE(volume, nullptr);
    volume->profile->findShared<ChromaticAberration>()->setIntensity(1);
    settings->ChangeRenderScale(1);
    settings->TogglePostProcessing(true);
    const Picture on = draw();
    settings->TogglePostProcessing(false);
    const Picture off = draw();
    ASSERT_NE(on, off);
    // Red and blue are pulled apart towards the edges; green is sampled where it was.
    int redOrBlueMoved = 0, greenMoved = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            greenMoved += std::abs(channel(on, x, y, 1) - channel(off, x, y, 1)) > 1;
            redOrBlueMoved += std::abs(channel(on, x, y, 0) - channel(off, x, y, 0)) > 6 ||
                              std::abs(channel(on, x, y, 2) - channel(off, x, y, 2)) > 6;
        }
    EXPECT_EQ(greenMoved, 0);
    EXPECT_GT(redOrBlueMoved, kW * kH / 200);
    settings->TogglePostProcessing(true);
    EXPECT_EQ(draw(), on);
}

}  // namespace
}  // namespace tb
