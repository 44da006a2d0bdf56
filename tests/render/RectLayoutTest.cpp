/*
 * Checks where interface rectangles land on the screen by reading screenRect() and centre(),
 * without drawing anything. The fixture owns an engine and a canvas; element() hangs rectangles
 * under the canvas or under one another, and the tests then vary anchors, pivot, scale, local
 * position and screen size. Expected values are worked out by hand from those inputs, with y
 * growing upwards. A separate test loads scene files with unusable reference sizes and looks at
 * the error text.
 */
#include <gtest/gtest.h>

#include "data/BadDataFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tb {
namespace {

class RectLayout : public ::testing::Test {
  protected:
    Engine engine;
    // Declared after engine because its initializer uses it; members are built in the order of
    // declaration.
    GameObject* canvas = engine.createObject("Canvas");
    void SetUp() override { canvas->addComponent<Canvas>(); }
    // Where both anchors are the same point, size is the rectangle's full size before scaling.
    RectTransform* element(GameObject* parent, vec2 anchorMin, vec2 anchorMax, vec2 size) {
        auto* rt = engine.createObject("Element", parent)->addComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->sizeDelta = size;
        return rt;
    }
};

TEST_F(RectLayout, LocalPositionMovesTheRectangleInTheParentsPixels) {
    RectTransform* panel = element(canvas, {0, 0}, {0, 0}, {200, 100});
    panel->anchoredPosition = {300, 200};
    panel->transform().setLocalScale({2, 2, 1});
    RectTransform* mark = element(&panel->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
    // The anchors at (0, 0) make the panel's offset count from the canvas corner. Its pivot is in
    // its middle, so scaling leaves the centre where it was.
    EXPECT_EQ(mark->centre(), vec2(300, 200));
    mark->transform().setLocalPosition({5, -3, 7});  // z has no say on the screen
    // The parent's scale of 2 applies to the offset as well: (5, -3) becomes (10, -6), and (300,
    // 200) moves to (310, 194).
    EXPECT_EQ(mark->centre(), vec2(310, 194));
    EXPECT_EQ(mark->screenRect().size(), vec2(20, 20));
}

TEST_F(RectLayout, APivotPlacedOnAScreenPointLandsThereWhateverTheAnchorsAndScale) {
    struct Case {
        vec2 anchorMin, anchorMax, pivot, parentScale, localOffset;
    };
    // The rows grow harder: a plain centred element, a corner pivot, a parent scaled unevenly, and
    // last a stretched element with an off-centre pivot, a scaled parent and a local offset
    // together.
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}, {0, 0}},
        {{0, 0}, {0, 0}, {0, 1}, {1, 1}, {0, 0}},
        {{1, 0}, {1, 0}, {0.5f, 0.5f}, {1.5f, 0.5f}, {0, 0}},
        {{0.2f, 0.1f}, {0.8f, 0.3f}, {0.25f, 0.75f}, {2, 2}, {4, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchors " << c.anchorMin.x << "," << c.anchorMin.y << " pivot "
                                        << c.pivot.x << "," << c.pivot.y);
        RectTransform* panel = element(canvas, {0.1f, 0.1f}, {0.9f, 0.9f}, {0, 0});
        panel->transform().setLocalScale(vec3(c.parentScale, 1));
        RectTransform* mark = element(&panel->gameObject(), c.anchorMin, c.anchorMax, {40, 20});
        mark->pivot = c.pivot;
        mark->transform().setLocalPosition(vec3(c.localOffset, 0));
        const vec2 target(823.5f, 91.25f);
        // The placement comes last, so it has to allow for the anchors, pivot, scale and local
        // offset already in force.
        mark->setPivotScreenPoint(target);
        Rect r = mark->screenRect();
        // Works back from the finished rectangle to its pivot. In the second case the pivot (0, 1)
        // is the top left corner, so the 40 x 20 rectangle spans y 71.25..91.25 and its top edge
        // meets the target.
        vec2 pivotOnScreen = r.min + c.pivot * r.size();
        EXPECT_NEAR(pivotOnScreen.x, target.x, 1e-3f);
        EXPECT_NEAR(pivotOnScreen.y, target.y, 1e-3f);
    }
}

TEST_F(RectLayout, AReferenceSizeScalesEverySizeAndOffsetByTheSmallerScreenRatio) {
    // A button 200 x 100 interface pixels, 100 in from the corner, laid out for a 1280 x 720 screen.
    struct Case {
        int width, height;
        vec2 referenceSize;
        // The smaller of the width and height ratios. For 2532 x 1170 they are about 1.98 and
        // 1.625, so 1.625 applies; for 1024 x 768 they are 0.8 and about 1.07, so 0.8 does.
        float screenPixelsPerInterfacePixel;
    };
    const Case cases[] = {
        {1280, 720, {1280, 720}, 1},        // the reference: pixels as given
        {2560, 1440, {1280, 720}, 2},       // a dense screen: twice over
        {480, 270, {1280, 720}, 0.375f},    // a small picture: the same share of it
        {2532, 1170, {1280, 720}, 1.625f},  // a phone, wider than the reference: its height decides
        {1024, 768, {1280, 720}, 0.8f},     // a tablet, narrower: its width decides, so nothing runs off
        {2560, 1440, {0, 0}, 1},            // no reference size: screen pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " for " << c.referenceSize.x);
        engine.screenWidth = c.width;
        engine.screenHeight = c.height;
        canvas->getComponent<Canvas>()->referenceSize = c.referenceSize;
        RectTransform* panel = element(canvas, {0, 0}, {0, 0}, {100, 50});
        // With pivot and anchors at the corner, the panel starts at the screen's origin and the
        // button's offset counts from there. The panel is smaller than the button, which must not
        // limit it.
        panel->pivot = {0, 0};
        RectTransform* button = element(&panel->gameObject(), {0, 0}, {0, 0}, {200, 100});
        button->pivot = {0, 0};
        button->anchoredPosition = {100, 100};
        const float k = c.screenPixelsPerInterfacePixel;
        const Rect r = button->screenRect();
        // At a factor of 0.375 the button spans x 37.5..112.5 and y 37.5..75.
        EXPECT_FLOAT_EQ(r.min.x, 100 * k);
        EXPECT_FLOAT_EQ(r.min.y, 100 * k);
        EXPECT_FLOAT_EQ(r.max.x, 300 * k);
        EXPECT_FLOAT_EQ(r.max.y, 200 * k);
        // The canvas is shared by the rounds, so this round's panel is removed before the next
        // screen size.
        engine.destroyImmediate(&panel->gameObject());
    }
}

TEST(CanvasData, AReferenceSizeThatIsNoScreenIsALoadErrorNamingTheField) {
    // A negative side or a single zero side is refused. Both sides zero is not in this list,
    // because that stands for no reference size in the test above.
    for (const char* size : {"[-1280, 720]", "[1280, 0]", "[0, 720]"}) {
        SCOPED_TRACE(size);
        tbtest::BadDataFolder data(
            "tb_canvas_size",
            {{"build.json", R"({"scenes": ["scenes/ui.json"]})"},
             {"scenes/ui.json", std::string(R"({"objects": [{"name": "Canvas", "components": [
                                        {"type": "Canvas", "referenceSize": )") +
                                    size + "}]}]}"}});
        // The index counts into the scenes of build.json, which has one entry here.
        const std::string error = data.sceneError(0);
        EXPECT_NE(error.find("scenes/ui.json"), std::string::npos) << error;
        EXPECT_NE(error.find("/referenceSize"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tb
