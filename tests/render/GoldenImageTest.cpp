// Every scene of the build list (data/build.json, so a scene added there is checked too) drawn by
// `tetherblade pictures` offscreen at 480 x 270 after 60 frames at 1/60 s from seed 0, against its
// checked-in picture tests/golden/<scene>.png. `make golden` draws them all again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "platform/render/Offscreen.h"
#include "sim/SimTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 480, kH = 270;
const char* const kRegenerate =
    "if the look changed on purpose, `make golden` draws every golden picture again";

// Other Mesa versions (and other CPUs' vector paths in llvmpipe) round filtered texels, blends and
// edge coverage a little differently: a few channels off by a few levels, along edges mostly. A
// lost mesh, shadow, texture or interface element changes far more pixels by far more than that.
constexpr int kChannelTolerance = 16;        // levels of 255 a channel may be off without counting
constexpr double kMostPixelsOff = 0.005;     // share of pixels that may count as off
constexpr double kMostMeanDifference = 1.0;  // mean difference over every channel, in levels

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // top row first
};

bool load(const fs::path& file, Picture& p) {
    int comp = 0;
    uint8_t* px = stbi_load(file.c_str(), &p.w, &p.h, &comp, 4);
    if (!px) return false;
    p.rgba.assign(px, px + size_t(p.w) * size_t(p.h) * 4);
    stbi_image_free(px);
    return true;
}

struct Difference {
    double pixelsOff = 0;  // share of pixels with a channel off by more than the tolerance
    double mean = 0;       // mean absolute difference of every channel, in levels
    bool within() const { return pixelsOff <= kMostPixelsOff && mean <= kMostMeanDifference; }
};

// The figures, and a picture of where they come from: grey by how far each pixel is off, red
// where it counts as off.
Difference compare(const Picture& a, const Picture& b, std::vector<uint8_t>* diff = nullptr) {
    Difference d;
    const size_t pixels = size_t(a.w) * size_t(a.h);
    if (diff) diff->assign(pixels * 4, 255);
    int64_t sum = 0, off = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int e = std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c]));
            sum += e;
            worst = std::max(worst, e);
        }
        off += worst > kChannelTolerance;
        if (diff) {
            const auto grey = uint8_t(std::min(255, worst * 4));
            uint8_t* px = diff->data() + i * 4;
            px[0] = worst > kChannelTolerance ? 255 : grey;
            px[1] = px[2] = worst > kChannelTolerance ? 0 : grey;
        }
    }
    d.pixelsOff = double(off) / double(std::max<size_t>(pixels, 1));
    d.mean = double(sum) / double(std::max<size_t>(pixels * 4, 1));
    return d;
}

// Scene names of the build list: scenes/main_menu.json gives main_menu.
std::vector<std::string> buildListScenes() {
    std::ifstream in(std::string(TB_TESTS_DIR) + "/../data/build.json");
    std::vector<std::string> names;
    const nlohmann::json list = nlohmann::json::parse(in);
    for (auto& path : list.at("scenes")) names.push_back(fs::path(path.get<std::string>()).stem().string());
    return names;
}

fs::path golden(const std::string& scene) { return fs::path(TB_TESTS_DIR) / "golden" / (scene + ".png"); }

class GoldenImages : public ::testing::Test {
  protected:
    static inline fs::path dir;  // the run's pictures (and saves); kept when a picture is off
    static inline tbtest::Run run;
    static inline std::string why;

    static void SetUpTestSuite() {
        if (!tb::OffscreenContext::create(1, 1, &why)) {
            if (why.empty()) why = "no EGL surfaceless context";
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "tb_golden_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir = pattern;
        run = tbtest::runCommand(TB_EXE " pictures '" + (dir / "actual").string() + "' --size " +
                                 std::to_string(kW) + "x" + std::to_string(kH) + " --frames 60 --data-dir '" +
                                 (dir / "saves").string() + "' 2>&1");
    }
    void SetUp() override {
        if (!why.empty()) GTEST_SKIP() << "no offscreen GL: " << why;
        ASSERT_FALSE(dir.empty()) << "no temporary folder for the pictures";
        ASSERT_EQ(run.status, 0) << run.out;
    }
};

TEST_F(GoldenImages, EverySceneOfTheBuildListLooksAsItsGoldenPicture) {
    const auto scenes = buildListScenes();
    ASSERT_FALSE(scenes.empty());
    bool allWithin = true;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        Picture actual, expected;
        ASSERT_TRUE(load(dir / "actual" / (scene + ".png"), actual)) << run.out;
        ASSERT_EQ(actual.w, kW);
        ASSERT_EQ(actual.h, kH);
        if (!load(golden(scene), expected)) {
            ADD_FAILURE() << "no golden picture " << golden(scene).string() << ": `make golden` makes it";
            allWithin = false;
            continue;
        }
        if (expected.w != kW || expected.h != kH) {
            ADD_FAILURE() << golden(scene).string() << " is " << expected.w << " x " << expected.h << ", not "
                          << kW << " x " << kH << "; " << kRegenerate;
            allWithin = false;
            continue;
        }
        std::vector<uint8_t> diff;
        const Difference d = compare(actual, expected, &diff);
        if (d.within()) continue;
        allWithin = false;
        const fs::path diffFile = dir / (scene + "_diff.png");
        // writePng takes rows bottom first, as GL reads them; these are top first.
        std::vector<uint8_t> flipped(diff.size());
        for (int y = 0; y < kH; ++y)
            std::copy_n(diff.begin() + ptrdiff_t(y) * kW * 4, kW * 4,
                        flipped.begin() + ptrdiff_t(kH - 1 - y) * kW * 4);
        tb::writePng(diffFile.string(), flipped, kW, kH);
        ADD_FAILURE() << 100 * d.pixelsOff << " % of pixels off by more than " << kChannelTolerance
                      << " (at most " << 100 * kMostPixelsOff << " %), mean difference " << d.mean
                      << " (at most " << kMostMeanDifference
                      << ")\n  actual: " << (dir / "actual" / (scene + ".png")).string()
                      << "\n  diff:   " << diffFile.string() << "\n  golden: " << golden(scene).string()
                      << "\n"
                      << kRegenerate;
    }
    if (allWithin) fs::remove_all(dir);
}

// The tolerance is tight enough to tell the scenes apart: each picture is off against every other
// scene's golden picture.
TEST(GoldenImageTolerance, TellsEveryTwoScenesApart) {
    const auto scenes = buildListScenes();
    std::vector<Picture> goldens(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        if (!load(golden(scenes[i]), goldens[i])) GTEST_SKIP() << "no golden picture for " << scenes[i];
    for (size_t i = 0; i < scenes.size(); ++i)
        for (size_t j = i + 1; j < scenes.size(); ++j)
            EXPECT_FALSE(compare(goldens[i], goldens[j]).within()) << scenes[i] << " against " << scenes[j];
}

}  // namespace
