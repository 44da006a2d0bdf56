#include "platform/ui/Canvas.h"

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
    if (referenceHeight <= 0 || engine().screenHeight <= 0) return 1;
    return float(engine().screenHeight) / referenceHeight;
}

Canvas* Canvas::rootOf(GameObject& go) {
    Canvas* root = nullptr;
    for (GameObject* g = &go; g; g = g->transform().parent())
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
    t.field("referenceHeight", &Canvas::referenceHeight).validated([](const float& h) -> std::string {
        return std::isfinite(h) && h >= 0 ? "" : "must be a height in pixels, or 0";
    });
    t.property<bool>(
        "enabled", [](const Canvas& c) { return c.enabled(); }, [](Canvas& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
