/*
 * Combines the settings of nested groups for one object. Each query starts from the neutral value
 * and folds in the groups met on the way from the object up to its root, so an object without
 * groups gets 1 or true. Nothing is cached: a change to a group shows at the next query.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"

namespace tb {

namespace {
// Visits every enabled group on the object and its ancestors (no allocation: hit tests call this).
template <class F>
void forEachGroup(const GameObject& go, F&& f) {
    for (const GameObject* g = &go; g; g = g->transform().parent())
        for (auto& c : g->components())
            if (auto* cg = dynamic_cast<const CanvasGroup*>(c.get()); cg && cg->enabled() && !cg->destroyed())
                f(*cg);
}
}  // namespace

// Alphas multiply, so a group of 0.5 inside another of 0.5 gives 0.25, and a single 0 hides
// everything below it.
float CanvasGroup::effectiveAlpha(const GameObject& go) {
    float a = 1;
    forEachGroup(go, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::effectiveInteractable(const GameObject& go) {
    bool on = true;
    forEachGroup(go, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::effectiveBlocksRaycasts(const GameObject& go) {
    bool on = true;
    forEachGroup(go, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

TB_REGISTER(CanvasGroup) {
    t.field("alpha", &CanvasGroup::alpha);
    t.field("interactable", &CanvasGroup::interactable);
    t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.property<bool>(
        "enabled", [](const CanvasGroup& c) { return c.enabled(); },
        [](CanvasGroup& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
