/*
 * Checks where UI rectangles end up on the screen when anchors, pivots and a scaled parent all
 * play a part. The fixture builds an engine with one canvas, and its helper hangs rectangles
 * beneath it; the tests then move an element, by local position or by screen point, and read the
 * result back from its screen rectangle.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tb {
namespace {

class RectLayout : public ::testing::Test {
  protected:
    Engine engine;
    // Declared after the engine because its initialiser already uses it; members are initialised
    // in declaration order.
    GameObject* canvas = engine.createObject("Canvas");
    void SetUp() override { canvas->addComponent<Canvas>(); }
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
    EXPECT_EQ(mark->centre(), vec2(300, 200));
    mark->transform().setLocalPosition({5, -3, 7});  // z has no say on the screen
    // The parent's scale of 2 applies to the offset as well as the size: (5, -3) becomes (10, -6),
    // so the centre goes from (300, 200) to (310, 194).
    EXPECT_EQ(mark->centre(), vec2(310, 194));
    EXPECT_EQ(mark->screenRect().size(), vec2(20, 20));
}

TEST_F(RectLayout, APivotPlacedOnAScreenPointLandsThereWhateverTheAnchorsAndScale) {
    struct Case {
        vec2 anchorMin, anchorMax, pivot, parentScale, localOffset;
    };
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
        // Called last, once pivot, scale and local offset are set, since the placement has to make
        // up for them. In the last case the offset (4, -6) is worth (8, -12) pixels under the
        // parent's scale of 2.
        mark->setPivotScreenPoint(target);
        Rect r = mark->screenRect();
        vec2 pivotOnScreen = r.min + c.pivot * r.size();
        EXPECT_NEAR(pivotOnScreen.x, target.x, 1e-3f);
        EXPECT_NEAR(pivotOnScreen.y, target.y, 1e-3f);
    }
}

}  // namespace
}  // namespace tb
