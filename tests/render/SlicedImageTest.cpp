// Sliced images: the nine pieces a rounded picture is cut into, the load check of the corner
// widths, and the drawn corners keeping their size when the rectangle grows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "data/BadDataFolder.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/Bitmap.h"
#include "platform/render/NineSlice.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "render/RenderTestSupport.h"

namespace {

using namespace tb;

// Each case gives the four column edges and four row edges that bound the nine pieces, with the
// texture coordinate expected at each edge. Neighbouring pieces are checked against the same edge
// value, so a gap or an overlap between them fails.
TEST(NineSlice, CornersKeepTheirSizeAndShrinkTogetherWhenTheRectangleIsTooSmall) {
    struct Case {
        const char* what;
        vec2 min, max, sprite;
        vec4 border;  // left, bottom, right, top
        float scale;
        float xs[4], ys[4];  // expected column and row edges
        // These depend on the border and the sprite size alone. A left border of 16 on a 64 wide
        // sprite gives u 0.25 and a right border of 8 gives 1 - 8/64 = 0.875, however large the
        // rectangle is drawn.
        float us[4], vs[4];  // expected texture coordinates at those edges (v from the top)
    };
    // A corner wants border * scale pixels, and one shrink factor serves both axes so that corners
    // keep their proportions. In the case that is too low, 8 * 2 = 16 pixels are wanted at the top
    // and the bottom, 32 in a height of 8, so the factor is 0.25 and every corner is 4 pixels,
    // which puts the column edges at 4 and 76 although the width had room.
    const Case cases[] = {
        {"roomy rectangle",
         {0, 0},
         {100, 50},
         {32, 32},
         vec4(8),
         1,
         {0, 8, 92, 100},
         {0, 8, 42, 50},
         {0, 0.25f, 0.75f, 1},
         {1, 0.75f, 0.25f, 0}},
        {"canvas scale doubles the corners",
         {10, 20},
         {110, 70},
         {32, 32},
         vec4(8),
         2,
         {10, 26, 94, 110},
         {20, 36, 54, 70},
         {0, 0.25f, 0.75f, 1},
         {1, 0.75f, 0.25f, 0}},
        {"uneven borders on a wide sprite",
         {0, 0},
         {200, 40},
         {64, 16},
         {16, 0, 8, 4},
         1,
         {0, 16, 192, 200},
         {0, 0, 36, 40},
         {0, 0.25f, 0.875f, 1},
         {1, 1, 0.25f, 0}},
        // 10 wide holds 5 of the 16 pixels the corners want: all four shrink to 5, the rows too.
        {"narrower than its corners",
         {0, 0},
         {10, 40},
         {32, 32},
         vec4(8),
         1,
         {0, 5, 5, 10},
         {0, 5, 35, 40},
         {0, 0.25f, 0.75f, 1},
         {1, 0.75f, 0.25f, 0}},
        {"lower than its corners, scaled",
         {0, 0},
         {80, 8},
         {32, 32},
         vec4(8),
         2,
         {0, 4, 76, 80},
         {0, 4, 4, 8},
         {0, 0.25f, 0.75f, 1},
         {1, 0.75f, 0.25f, 0}},
        {"empty rectangle",
         {5, 5},
         {5, 5},
         {32, 32},
         vec4(8),
         1,
         {5, 5, 5, 5},
         {5, 5, 5, 5},
         {0, 0.25f, 0.75f, 1},
         {1, 0.75f, 0.25f, 0}},
        {"inverted rectangle draws nothing",
         {50, 50},
         {40, 40},
         {32, 32},
         vec4(8),
         1,
         {50, 50, 50, 50},
         {50, 50, 50, 50},
         {0, 0.25f, 0.75f, 1},
         {1, 0.75f, 0.25f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pieces = nineSlice(c.min, c.max, c.sprite, c.border, c.scale);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                SCOPED_TRACE(testing::Message() << "row " << row << " column " << col);
                // Pieces are stored row by row from the bottom left, so the top right one is 2 * 3
                // + 2 = 8.
                const SlicePiece& p = pieces[size_t(row * 3 + col)];
                EXPECT_FLOAT_EQ(p.min.x, c.xs[col]);
                EXPECT_FLOAT_EQ(p.max.x, c.xs[col + 1]);
                EXPECT_FLOAT_EQ(p.min.y, c.ys[row]);
                EXPECT_FLOAT_EQ(p.max.y, c.ys[row + 1]);
                EXPECT_FLOAT_EQ(p.uvMin.x, c.us[col]);
                EXPECT_FLOAT_EQ(p.uvMax.x, c.us[col + 1]);
                // Screen y grows upward while v is counted from the top, so uvMin.y is the larger
                // of the two: the bottom row of the roomy case runs from v 1 to 0.75.
                EXPECT_FLOAT_EQ(p.uvMin.y, c.vs[row]);
                EXPECT_FLOAT_EQ(p.uvMax.y, c.vs[row + 1]);
            }
    }
}

// Returns the file's bytes, read in binary mode so that no line ending is translated. A file that
// cannot be opened gives an empty string rather than a failure here.
std::string shippedPicture(const char* key) {
    std::ifstream in(defaultDataRoot() + "/" + key, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SlicedImage, ABorderThePictureCannotHoldIsALoadErrorNamingTheFileAndTheField) {
    // ui/coin.png is 64 x 64 pixels.
    auto scene = [](const char* image) {
        // The image is the second component after the RectTransform, which is why the errors below
        // name /components/1.
        return std::string(R"({"objects": [{"name": "Button", "components": [{"type": "RectTransform"}, )") +
               image + "]}]}";
    };
    // Opposite borders are added up and compared with the picture's 64 pixels. The wide scene asks
    // for 40 + 30 = 70 across and the tall one for 33 + 32 = 65 in height, one too many; the tall
    // one also gives no imageType, so the check does not depend on it. The last scene uses exactly
    // 32 + 32 and 0 + 64.
    tbtest::BadDataFolder data(
        "tb_sliced",
        {{"build.json", R"({"scenes": ["scenes/wide.json", "scenes/tall.json", "scenes/negative.json",
                          "scenes/nosprite.json", "scenes/ok.json"]})"},
         {"ui/coin.png", shippedPicture("ui/coin.png")},
         {"scenes/wide.json",
          scene(
              R"({"type": "Image", "sprite": "ui/coin.png", "imageType": "Sliced", "border": [40, 8, 30, 8]})")},
         {"scenes/tall.json",
          scene(R"({"type": "Image", "sprite": "ui/coin.png", "border": [8, 33, 8, 32]})")},
         {"scenes/negative.json",
          scene(
              R"({"type": "Image", "sprite": "ui/coin.png", "imageType": "Sliced", "border": [8, -1, 8, 8]})")},
         {"scenes/nosprite.json",
          scene(R"({"type": "Image", "imageType": "Sliced", "border": [8, 8, 8, 8]})")},
         {"scenes/ok.json",
          scene(
              R"({"type": "Image", "sprite": "ui/coin.png", "imageType": "Sliced", "border": [32, 0, 32, 64]})")}});
    // The scene number is the position in the list of build.json above, so the two must be kept in
    // the same order.
    const struct {
        int scene;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"scenes/wide.json", "/components/1/border", "ui/coin.png", "64 x 64"}},
        {1, {"scenes/tall.json", "/components/1/border", "larger than ui/coin.png"}},
        {2, {"scenes/negative.json", "/components/1/border", "negative"}},
        {3, {"scenes/nosprite.json", "/components/1/border", "no \"sprite\""}},
    };
    for (const auto& c : cases) {
        // Every expected part has to appear in the one message, in any order.
        const std::string e = data.sceneError(c.scene);
        for (const std::string& part : c.expected) EXPECT_NE(e.find(part), std::string::npos) << e;
    }
    // The lookup below finds the button of the scene loaded here, so this load has to come after
    // the failing ones, and it is an ASSERT because the result is dereferenced without a check.
    ASSERT_EQ(data.sceneError(4), "no error") << "corners that exactly fill the picture are fine";
    const Image* button = data.engine.findByPath("Button")->getComponent<Image>();
    EXPECT_EQ(button->type, ImageType::Sliced);
    EXPECT_EQ(button->border, vec4(32, 0, 32, 64));
}

class SlicedImageDrawing : public tbtest::GlScene {
  protected:
    // 16 x 16 texels: a 4-texel red frame around green.
    static Bitmap framedPicture() {
        Bitmap b{"ui/frame.png", 16, 16, {}, (uint64_t(1) << 62) + 77};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Texels 0 to 3 and 12 to 15 on either axis are frame, which leaves 8 x 8 green
                // ones in the middle.
                const bool frame = x < 4 || x >= 12 || y < 4 || y >= 12;
                b.rgba.insert(b.rgba.end(), {uint8_t(frame ? 255 : 0), uint8_t(frame ? 0 : 255), 0, 255});
            }
        return b;
    }
    // Pixels more red than green along the screen's middle row, from the rectangle's left edge
    // inward: where the filtered picture turns from frame to inside.
    int leftFrameWidth(const std::vector<uint8_t>& px, int left) {
        int n = 0;
        // The walk ends at the screen's middle column at the latest, so a result of kW / 2 - left
        // means that no inside was found. A wrong left edge that lands on the background gives 0,
        // since black is not more red than green.
        for (int x = left; x < kW / 2 && at(px, x, kH / 2).r > at(px, x, kH / 2).g; ++x) ++n;
        return n;
    }
};

TEST_F(SlicedImageDrawing, TheCornersKeepTheirSizeWhenTheRectangleDoublesAndScaleWithTheCanvas) {
    // Static because the image keeps a pointer to it: the engine belongs to the fixture and is
    // destroyed after the locals of this body, so a plain local would be gone while the image
    // still existed.
    static const Bitmap picture = framedPicture();
    GameObject* root = engine.createObject("Canvas");
    Canvas* canvas = root->addComponent<Canvas>();
    GameObject* go = engine.createObject("Button", root);
    auto* rt = go->addComponent<RectTransform>();
    auto* image = go->addComponent<Image>();
    image->sprite = SpriteRef{"ui/frame.png", &picture};
    image->type = ImageType::Sliced;
    // As wide as the red frame in texels, so the frame falls entirely into the corner and edge
    // pieces and the middle piece is all green.
    image->border = vec4(4);

    // Centred on the 160 x 120 screen: 40 wide starts at x 60, 80 wide at x 40.
    rt->sizeDelta = {40, 30};
    EXPECT_EQ(leftFrameWidth(render(), 60), 4);
    rt->sizeDelta = {80, 60};
    EXPECT_EQ(leftFrameWidth(render(), 40), 4) << "the frame keeps its 4 pixels";
    // The same picture stretched spreads its 4 of 16 texels over a quarter of the width.
    image->type = ImageType::Simple;
    // 80 * 4 / 16 = 20 pixels, which ends at x 60, well before the middle column at 80 where the
    // count would stop by itself.
    EXPECT_EQ(leftFrameWidth(render(), 40), 20);
    // Under a canvas laid out for a screen half as big, interface pixels are 2 screen pixels.
    image->type = ImageType::Sliced;
    // 160 / 80 = 2 screen pixels to a unit, so the 40 x 30 rectangle covers 80 x 60 and starts at
    // x 40 again, and the 4 unit corner covers 8 pixels.
    canvas->referenceSize = vec2(kW / 2, kH / 2);
    rt->sizeDelta = {40, 30};
    EXPECT_EQ(leftFrameWidth(render(), 40), 8);
}

}  // namespace
