/*
 * Picks the volume whose profile the render system applies, from the volumes that register there
 * while enabled.
 */
#include "platform/render/PostProcessVolume.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderSystem.h"

namespace tb {

// The strict comparison leaves a tie with the volume registered first. Weight plays no part in the
// choice: a volume of weight 0 with the highest priority still wins, and its effects are then
// scaled to nothing.
PostProcessVolume* PostProcessVolume::active(Engine& engine) {
    PostProcessVolume* best = nullptr;
    if (auto* rs = engine.findSystem<RenderSystem>())
        for (PostProcessVolume* v : rs->volumes())
            if (v->isGlobal && v->profile && (!best || v->priority > best->priority)) best = v;
    return best;
}

void PostProcessVolume::onEnable() { engine().system<RenderSystem>().add(this); }
void PostProcessVolume::onDisable() { engine().system<RenderSystem>().remove(this); }

TB_REGISTER(PostProcessVolume) {
    t.field("profile", &PostProcessVolume::profile);
    t.field("isGlobal", &PostProcessVolume::isGlobal);
    t.field("priority", &PostProcessVolume::priority);
    t.field("weight", &PostProcessVolume::weight);
    t.property<bool>(
        "enabled", [](const PostProcessVolume& c) { return c.enabled(); },
        [](PostProcessVolume& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
