/*
 * Resolves points to world space, keeps the line listed in RenderSystem between onEnable and
 * onDisable, and registers its properties along with a limit on the point count.
 */
#include "platform/render/LineRenderer.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderSystem.h"

namespace tb {

// An index out of range starts from getPosition's zero vector, so a local line then yields the
// transformed local origin.
vec3 LineRenderer::worldPosition(int i) const {
    vec3 p = getPosition(i);
    return useWorldSpace ? p : transform().transformPoint(p);
}

void LineRenderer::onEnable() { engine().system<RenderSystem>().add(this); }
void LineRenderer::onDisable() { engine().system<RenderSystem>().remove(this); }

TB_REGISTER(LineRenderer) {
    t.field("positions", &LineRenderer::positions);
    // The registered vector bypasses the clamp in setPositionCount, so the limit is tested here
    // too: 65536 points pass, 65537 fail.
    t.check([](const LineRenderer& l, ReadContext& ctx) {
        ReadContext::Scope s(ctx, "positions");
        if (l.positions.size() > size_t(LineRenderer::maxPositions))
            ctx.fail("more than " + std::to_string(LineRenderer::maxPositions) + " points");
    });
    t.field("width", &LineRenderer::width);
    t.field("color", &LineRenderer::color);
    t.field("useWorldSpace", &LineRenderer::useWorldSpace);
    t.property<int>(
        "positionCount", [](const LineRenderer& l) { return l.positionCount(); },
        [](LineRenderer& l, int n) { l.setPositionCount(n); });
    t.property<bool>(
        "enabled", [](const LineRenderer& c) { return c.enabled(); },
        [](LineRenderer& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
