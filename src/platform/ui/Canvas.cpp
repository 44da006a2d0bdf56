/*
 * Ties a canvas to the screen and to the touch dispatcher. Enabling it lists it with the
 * EventSystem and disabling takes it off, while scaleFactor and rootOf serve code that lays out or
 * hit-tests what lies below.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/ui/EventSystem.h"

namespace tb {

Rect Canvas::screenRect() const {
    return {vec2(0), vec2(float(engine().screenWidth), float(engine().screenHeight))};
}

float Canvas::scaleFactor() const {
    if (referenceSize.x <= 0 || referenceSize.y <= 0 || engine().screenWidth <= 0 ||
        engine().screenHeight <= 0)
        return 1;
    // The smaller ratio keeps the whole interface on screen: a reference of 1000 x 500 on a 2000 x
    // 1500 screen gives ratios 2 and 3, so the factor is 2.
    return std::min(float(engine().screenWidth) / referenceSize.x,
                    float(engine().screenHeight) / referenceSize.y);
}

Canvas* Canvas::rootOf(const GameObject& go) {
    Canvas* root = nullptr;
    // Walks to the top without stopping at the first canvas found, so the last match, the
    // outermost, wins.
    for (const GameObject* g = &go; g; g = g->transform().parent())
        if (auto* c = g->getComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

// The dispatcher exists as soon as any interface does.
void Canvas::onCreate() { engine().system<EventSystem>(); }
void Canvas::onEnable() { engine().system<EventSystem>().addCanvas(*this); }
void Canvas::onDisable() {
    if (auto* es = engine().findSystem<EventSystem>()) es->removeCanvas(*this);
}

TB_REGISTER(Canvas) {
    t.field("sortingOrder", &Canvas::sortingOrder);
    t.field("referenceSize", &Canvas::referenceSize).validated([](const vec2& v) -> std::string {
        // Both sizes are set or both are zero: [1920, 0] is refused.
        const bool ok =
            std::isfinite(v.x) && std::isfinite(v.y) && v.x >= 0 && v.y >= 0 && (v.x > 0) == (v.y > 0);
        return ok ? "" : "must be a width and height in pixels, or [0, 0]";
    });
    t.property<bool>(
        "enabled", [](const Canvas& c) { return c.enabled(); }, [](Canvas& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
