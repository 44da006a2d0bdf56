// The browser build draws through OpenGL ES 3.0 (WebGL 2); natively the same backend draws through
// desktop OpenGL. The same frames drawn both ways must agree: a built scene that runs every shader
// and feature of the backend, and the demo scene as `play` and `play --gles` draw it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "platform/render/ChromaticAberration.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "render/RenderTestSupport.h"
#include "sim/SimTestSupport.h"

namespace {

using namespace tb;
namespace fs = std::filesystem;
using Picture = std::vector<uint8_t>;  // RGBA, bottom row first

// Both APIs are served by the same driver (on llvmpipe the frames come out identical), but the ES
// shaders are built from another dialect with explicit precisions, so a driver may round a filtered
// texel or a blend a little differently: a channel may be off by a few levels. A lost texture,
// shadow, blend or glyph is off by far more than that, over many pixels.
constexpr int kChannelTolerance = 3;

struct Difference {
    int largest = 0;      // the largest difference in any channel of any pixel
    int pixelsAbove = 0;  // pixels with a channel off by more than the tolerance
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        d.largest = std::max(d.largest, worst);
        d.pixelsAbove += worst > kChannelTolerance;
    }
    return d;
}

// Pixels that differ from the first pixel (a corner of background): how much of the frame is scene.
int pixelsUnlikeTheCorner(const Picture& p) {
    int n = 0;
    for (size_t i = 4; i + 3 < p.size(); i += 4)
        n += !std::equal(p.begin() + ptrdiff_t(i), p.begin() + ptrdiff_t(i) + 4, p.begin());
    return n;
}

// Keeps both pictures for a look when they disagree; the folder is named in the failure.
std::string keep(const Picture& desktop, const Picture& es, int w, int h, const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / "tb_gles_parity_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return "(no folder for the pictures)";
    writePng(pattern + "/" + name + "_gl.png", desktop, w, h);
    writePng(pattern + "/" + name + "_gles.png", es, w, h);
    return pattern;
}

class GlesParity : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 180;
    static inline std::unique_ptr<OffscreenContext> desktop, es;
    static inline std::string why;

    static void SetUpTestSuite() {
        if (!desktop) desktop = OffscreenContext::create(kW, kH, &why);
        if (desktop && !es) es = OffscreenContext::create(kW, kH, &why, true);
    }
    void SetUp() override {
        if (!desktop || !es)
            GTEST_SKIP() << "offscreen desktop GL and GL ES 3.0 are not both available: " << why;
    }

    struct Drawn {
        Picture picture;
        bool es = false;     // what the backend found the context to be
        unsigned error = 0;  // the first GL error the frames raised
    };

    // A fresh engine on `context`, built by `build`, after `frames` frames at 1/60 s from seed 0.
    static Drawn draw(OffscreenContext& context, const std::function<void(Engine&)>& build, int frames) {
        context.makeCurrent();
        context.resize(kW, kH);
        // Declared after the context is current and gone before another is made current: the
        // backend's objects belong to this context.
        Engine engine;
        engine.screenWidth = kW;
        engine.screenHeight = kH;
        engine.random.setSeed(0);
        auto gl = std::make_unique<GlBackend>();
        gl->setOutput(context.framebuffer());
        GlBackend* backend = gl.get();
        engine.system<RenderSystem>().setBackend(std::move(gl));
        build(engine);
        for (int f = 0; f < frames; ++f) engine.frame(1 / 60.0f);
        Picture picture = backend->readPixels(kW, kH);
        return {picture, backend->isEs(), backend->takeError()};
    }
};

// Lit and face-shaded boxes on a textured floor at a reduced texture detail, a shadow, a
// see-through pane, a line and particles, chromatic aberration at a render scale below one, and
// an interface with a radial fill and a text: every program and texture of the backend.
void everyFeature(Engine& engine) {
    const auto lit = tbtest::unitCube(true), faceted = tbtest::unitCube(false);
    auto box = [&](vec3 position, vec3 scale, Color color, const std::shared_ptr<Mesh>& mesh) {
        GameObject* go = engine.createObject("Box");
        go->transform().setPosition(position);
        go->transform().setLocalScale(scale);
        go->addComponent<MeshFilter>()->setMesh(mesh);
        Material& m = go->addComponent<MeshRenderer>()->material();
        m.color = color;
        return &m;
    };
    GameObject* cam = engine.createObject("Camera");
    cam->tag = "MainCamera";
    cam->transform().setPosition({0, 3.5f, -6});
    cam->transform().setEulerAngles({25, 0, 0});
    auto* camera = cam->addComponent<Camera>();
    camera->backgroundColor = {0.1f, 0.15f, 0.25f, 1};

    box({0, 0, 1}, {14, 0.1f, 14}, {0.9f, 0.85f, 0.8f, 1}, lit)->textureTiling = 3;
    box({-1.4f, 1, 0.5f}, {1, 2, 1}, {0.9f, 0.2f, 0.1f, 1}, lit);
    box({1.4f, 0.8f, 0.5f}, {1.2f, 1.2f, 1.2f}, {0.2f, 0.4f, 0.9f, 1}, faceted)->textureTiling = 1;
    box({0, 1.2f, -2}, {1.2f, 1.2f, 0.05f}, {0.2f, 0.9f, 0.3f, 0.5f}, lit);

    GameObject* sun = engine.createObject("Sun");
    sun->transform().setEulerAngles({50, -60, 0});
    sun->addComponent<Light>();

    GameObject* rope = engine.createObject("Rope");
    auto* line = rope->addComponent<LineRenderer>();
    line->positions = {{-3, 0.3f, -1}, {0, 2.5f, 1}, {3, 0.3f, -1}};
    line->width = 0.08f;
    line->color = {1, 0.9f, 0.2f, 1};
    GameObject* sparks = engine.createObject("Sparks");
    sparks->transform().setPosition({0, 2.5f, 1});
    auto* ps = sparks->addComponent<ParticleSystem>();
    ps->startSpeed = 1.5f;
    ps->startLifetime = 10;
    ps->startSize = 0.15f;
    ps->spreadAngle = 180;
    ps->startColor = ps->endColor = {1, 0.5f, 0.1f, 0.8f};
    ps->emit(12);

    auto* volume = engine.createObject("Volume")->addComponent<PostProcessVolume>();
    volume->profile = std::make_shared<VolumeProfile>();
    volume->profile->add<ChromaticAberration>().setIntensity(0.6f);
    auto& settings = engine.system<RenderSystem>().settings();
    settings.setRenderScale(0.75f);
    settings.setTextureDetailLimit(1);

    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    auto element = [&](vec2 size, vec2 offset) {
        GameObject* go = engine.createObject("Element", canvas);
        auto* rt = go->addComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->anchoredPosition = offset;
        return go;
    };
    auto* dial = element({40, 40}, {-120, 55})->addComponent<Image>();
    dial->color = {1, 1, 1, 0.7f};
    dial->type = ImageType::Filled;
    dial->fillMethod = FillMethod::Radial360;
    dial->setFillAmount(0.6f);
    auto* label = element({200, 30}, {40, 60})->addComponent<Text>();
    label->text = "Coins 42";
    label->fontSize = 22;
    label->color = {1, 1, 1, 1};
}

TEST_F(GlesParity, EveryFeatureDrawsTheSameThroughDesktopGlAndGlEs) {
    Drawn gl = draw(*desktop, everyFeature, 10);
    Drawn gles = draw(*es, everyFeature, 10);
    ASSERT_FALSE(gl.es);
    ASSERT_TRUE(gles.es) << "the ES context builds the shaders in the ES dialect";
    EXPECT_EQ(gl.error, 0u) << std::hex << gl.error;
    EXPECT_EQ(gles.error, 0u) << "no call outside OpenGL ES: 0x" << std::hex << gles.error;
    EXPECT_GT(pixelsUnlikeTheCorner(gl.picture), kW * kH / 2) << "the scene fills most of the frame";
    Difference d = compare(gl.picture, gles.picture);
    EXPECT_EQ(d.pixelsAbove, 0) << "largest difference " << d.largest << "; pictures in "
                                << (d.pixelsAbove ? keep(gl.picture, gles.picture, kW, kH, "features") : "");
}

// The demo (build index 5) as `play --scene 5` draws it headless: frames 1, 90 and 180 at 1/60 s
// from seed 0, written as PNG files, through desktop GL and through `--gles`.
TEST_F(GlesParity, PlayWithGlesDrawsTheDemoAsDesktopGlDoes) {
    const fs::path dir = fs::temp_directory_path() / ("tb_gles_play_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto play = [&](const std::string& args) {
        return tbtest::runCommand("cd '" + dir.string() +
                                  "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " TB_EXE
                                  " play --data-dir data --scene 5 " +
                                  args + " 2>&1");
    };
    auto gl = play("--shots gl");
    auto gles = play("--gles --shots gles");
    ASSERT_EQ(gl.status, 0) << gl.out;
    ASSERT_EQ(gles.status, 0) << gles.out;
    EXPECT_EQ(gl.out.find("OpenGL ES"), std::string::npos) << gl.out;
    EXPECT_NE(gles.out.find("OpenGL ES"), std::string::npos)
        << "the run names the API it drew with: " << gles.out;
    bool same = true;
    for (int frame : {1, 90, 180}) {
        SCOPED_TRACE(frame);
        const std::string name = "tetherblade_scene5_frame" + std::to_string(frame) + ".png";
        Picture pictures[2];
        int w = 0, h = 0;
        for (int k = 0; k < 2; ++k) {
            int comp = 0;
            uint8_t* px = stbi_load((dir / (k ? "gles" : "gl") / name).c_str(), &w, &h, &comp, 4);
            ASSERT_NE(px, nullptr) << name;
            pictures[k].assign(px, px + size_t(w) * size_t(h) * 4);
            stbi_image_free(px);
        }
        EXPECT_GT(pixelsUnlikeTheCorner(pictures[0]), w * h / 4) << "the demo is in view";
        Difference d = compare(pictures[0], pictures[1]);
        EXPECT_EQ(d.pixelsAbove, 0) << "largest difference " << d.largest << "; pictures in " << dir.string();
        same = same && d.pixelsAbove == 0;
    }
    if (same) fs::remove_all(dir);  // otherwise kept for a look
}

}  // namespace
