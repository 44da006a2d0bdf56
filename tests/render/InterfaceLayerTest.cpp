/*
 * Puts canvases, solid images, text and a small sprite into a GL scene and judges the interface
 * layer by the pixels that come back. A test builds its objects through canvas() and element(),
 * calls render() for an RGBA buffer, then samples points with at() or counts pixels that meet a
 * predicate. Changing a component and calling render() again shows the effect of that change. Rows
 * count from the bottom, and the screen's centre is at (80, 60), which the expected coordinates
 * are worked out from.
 */
#include <gtest/gtest.h>

#include "platform/geometry/Bitmap.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "render/RenderTestSupport.h"

namespace {

using namespace tb;
using tbtest::GlScene;
using tbtest::Rgba;

class InterfaceLayer : public GlScene {
  protected:
    GameObject* canvas(int sortingOrder) {
        GameObject* go = engine.createObject("Canvas");
        go->addComponent<Canvas>()->sortingOrder = sortingOrder;
        return go;
    }
    // An element centred on the screen (or at `offset` from the centre) under `parent`.
    template <class G>
    G* element(GameObject* parent, vec2 size, Color color, vec2 offset = vec2(0)) {
        GameObject* go = engine.createObject("Element", parent);
        // The anchors and pivot stay at their defaults. The figures in the tests rely on those
        // being the parent's centre: a width of 100 then spans x 30..130.
        auto* rt = go->addComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->anchoredPosition = offset;
        auto* g = go->addComponent<G>();
        g->color = color;
        return g;
    }
    static bool isGreen(Rgba c) { return c.g > 200 && c.r < 30 && c.b < 30; }
    // The upper bounds are exclusive, so neighbouring regions can share a bound without counting a
    // pixel twice.
    static int countIn(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1, bool (*pred)(Rgba)) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(at(px, x, y));
        return n;
    }
};

TEST_F(InterfaceLayer, AHalfFilledImageCoversTheHalfItsFillStartsFrom) {
    enum Half { Left, Right, Bottom, Top };
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        Half filled;
    };
    // A radial fill starts at the side its origin names (0 bottom, 1 right, 2 top) and sweeps
    // round from there. Half a turn clockwise from the bottom passes through the left, so origin 0
    // fills the left half, and the right half when the direction is reversed.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, true, Left}, {FillMethod::Horizontal, 1, true, Right},
        {FillMethod::Vertical, 0, true, Bottom}, {FillMethod::Vertical, 1, true, Top},
        {FillMethod::Radial360, 0, true, Left},  {FillMethod::Radial360, 0, false, Right},
        {FillMethod::Radial360, 2, true, Right}, {FillMethod::Radial360, 1, true, Bottom},
    };
    Image* bar = element<Image>(canvas(0), {100, 60}, {0, 1, 0, 1});
    bar->type = ImageType::Filled;
    bar->setFillAmount(0.5f);
    // The bar spans x 30..130 and y 30..90.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "method " << int(c.method) << " origin " << c.origin << " clockwise " << c.clockwise);
        bar->fillMethod = c.method;
        bar->fillOrigin = c.origin;
        bar->fillClockwise = c.clockwise;
        auto px = render();
        // The regions stay 2 pixels clear of the bar's edges and of its midlines x = 80 and y =
        // 60, so rounding at a boundary cannot upset the exact counts. A side region is 46 x 56 =
        // 2576 pixels, a top or bottom one 96 x 26 = 2496.
        int left = countIn(px, 32, 32, 78, 88, isGreen), right = countIn(px, 82, 32, 128, 88, isGreen);
        int bottom = countIn(px, 32, 32, 128, 58, isGreen), top = countIn(px, 32, 62, 128, 88, isGreen);
        const int full = 46 * 56, fullRow = 96 * 26;
        switch (c.filled) {
            case Left:
                EXPECT_TRUE(left == full && right == 0) << left << " " << right;
                break;
            case Right:
                EXPECT_TRUE(right == full && left == 0) << left << " " << right;
                break;
            case Bottom:
                EXPECT_TRUE(bottom == fullRow && top == 0) << bottom << " " << top;
                break;
            case Top:
                EXPECT_TRUE(top == fullRow && bottom == 0) << bottom << " " << top;
                break;
        }
        // The regions above skip the borders, so the whole picture is counted too: 3000 pixels
        // expected, with 100 of slack for the fill's edges.
        EXPECT_NEAR(count(px, isGreen), 100 * 60 / 2, 100) << "half of the rectangle, nothing outside it";
    }
    bar->setFillAmount(0);
    EXPECT_EQ(count(render(), isGreen), 0);
}

TEST_F(InterfaceLayer, LaterCanvasesAndChildrenDrawOnTopAndHiddenPartsAreLeftOut) {
    GameObject* low = canvas(0);
    GameObject* high = canvas(5);
    // Created after the high canvas, yet below it.
    Image* under = element<Image>(low, {200, 200}, {0, 0, 1, 1});
    // The red square covers x 60..100, y 40..80 and its green child x 75..85, y 55..65, while the
    // blue image covers the whole screen. So (80, 60) lies in three images, (70, 60) in two and
    // (10, 10) in the blue one alone.
    Image* over = element<Image>(high, {40, 40}, {1, 0, 0, 1});
    Image* child = element<Image>(&over->gameObject(), {10, 10}, {0, 1, 0, 1});
    auto px = render();
    EXPECT_TRUE(isGreen(at(px, 80, 60))) << "a child lies over its parent";
    EXPECT_TRUE(isRed(at(px, 70, 60))) << "a higher sorting order lies over a lower one";
    EXPECT_EQ(at(px, 10, 10).b, 255) << "the low canvas still shows around it";

    child->gameObject().setActive(false);
    px = render();
    EXPECT_TRUE(isRed(at(px, 80, 60)));

    // The child is still inactive here, so the pixel mixes just two colours: half of red 255 over
    // half of blue 255 gives about 128 in both channels.
    high->addComponent<CanvasGroup>()->alpha = 0.5f;
    px = render();
    Rgba half = at(px, 80, 60);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.b, 128, 2);

    // Two ways of hiding are tried at once: the high canvas is switched off while its image stays
    // enabled, and the blue image is switched off while its canvas stays on.
    high->getComponent<Canvas>()->setEnabled(false);
    under->setEnabled(false);
    px = render();
    EXPECT_EQ(count(px, [](Rgba c) { return c.r + c.g + c.b > 0; }), 0);
}

TEST_F(InterfaceLayer, TextDrawsInsideItsRectangleAtItsAlignment) {
    Text* label = element<Text>(canvas(0), {140, 40}, {1, 1, 1, 1});
    label->text = "Coins 42";
    label->fontSize = 24;
    // Soft glyph edges fall below 200 and are not counted.
    auto white = [](Rgba c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    // The rectangle spans x 10..150, y 40..80.
    for (auto [alignment, leftHeavy] :
         {std::pair{TextAnchor::MiddleLeft, true}, {TextAnchor::MiddleRight, false}}) {
        label->alignment = alignment;
        auto px = render();
        int inside = 0, outside = 0, leftHalf = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (!white(at(px, x, y))) continue;
                bool in = x >= 10 && x < 150 && y >= 40 && y < 80;
                (in ? inside : outside)++;
                leftHalf += x < 80;
            }
        // This must hold for the checks below to mean anything: with no glyphs at all, nothing
        // would lie outside and the right-aligned case would pass.
        EXPECT_GT(inside, 60) << "glyphs are drawn";
        EXPECT_EQ(outside, 0);
        // Left-aligned text must have more than half of its white pixels left of x = 80,
        // right-aligned text must not.
        EXPECT_EQ(leftHalf > inside / 2, leftHeavy) << "alignment " << int(alignment);
    }
}

TEST_F(InterfaceLayer, ASpriteImageDrawsItsPictureUprightTimesItsColourAndAPlainOneCarriesNoTexture) {
    // 2 x 2 texels, rows from the top: red, green / blue, white.
    static const Bitmap picture{"ui/test.png",
                                2,
                                2,
                                {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255},
                                uint64_t(1) << 62};
    GameObject* root = canvas(0);
    // Centred on (10, 10), this plain image spans 0..20 both ways and stays clear of the sprite,
    // whose left edge is at x = 30.
    element<Image>(root, {20, 20}, {1, 1, 1, 1}, {-70, -50});
    Image* sprite = element<Image>(root, {100, 60}, {1, 1, 1, 1});
    sprite->sprite = SpriteRef{"ui/test.png", &picture};
    std::vector<uint8_t> px = render();

    // The frame lists its rectangles in the order the two images were created, so the plain one
    // comes first and must have no bitmap attached.
    const auto& rects = engine.system<RenderSystem>().frame().uiRects;
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].sprite, nullptr);
    EXPECT_EQ(rects[1].sprite, &picture);
    // The rectangle spans x 30..130 and y 30..90; each texel's centre lands on a quadrant's.
    EXPECT_TRUE(isRed(at(px, 55, 75)));
    EXPECT_TRUE(isGreen(at(px, 105, 75)));
    // The second row of the bitmap has to appear at the lower y. A picture drawn upside down would
    // put red and green here.
    Rgba blue = at(px, 55, 45), white = at(px, 105, 45);
    EXPECT_TRUE(blue.b > 200 && blue.r < 30 && blue.g < 30);
    EXPECT_TRUE(white.r > 200 && white.g > 200 && white.b > 200);

    // The colour multiplies the picture: white through a green tint reads green.
    sprite->color = {0, 1, 0, 1};
    px = render();
    EXPECT_TRUE(isGreen(at(px, 105, 45)));
    EXPECT_LT(int(at(px, 55, 75).r), 30) << "red through a green tint is dark";
}

}  // namespace
