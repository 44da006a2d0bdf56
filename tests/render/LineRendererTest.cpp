#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/LineRenderer.h"

namespace {

using namespace tb;

// A count from data or code is held to what a rope can use, so a runaway value cannot take the
// machine's memory; the points already set survive a resize.
TEST(LineRendererPoints, ThePointCountStaysWithinItsLimitsAndKeepsThePointsSet) {
    Engine engine;
    auto* line = engine.createObject("Rope")->addComponent<LineRenderer>();
    line->setPositionCount(3);
    line->setPosition(1, {1, 2, 3});
    struct Case {
        int asked, got;
    } cases[] = {{2147483647, LineRenderer::maxPositions}, {-5, 0}, {2, 2}};
    line->setPositionCount(cases[2].asked);
    EXPECT_EQ(line->getPosition(1), vec3(1, 2, 3));
    for (const Case& c : cases) {
        line->setPositionCount(c.asked);
        EXPECT_EQ(line->positionCount(), c.got) << "asked " << c.asked;
    }
}

}  // namespace
