/*
 * Lists the light with the engine's RenderSystem from onEnable until onDisable, and registers its
 * fields for data; "enabled" goes through setEnabled instead of writing a member directly.
 */
#include "platform/render/Light.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderSystem.h"

namespace tb {

void Light::onEnable() { engine().system<RenderSystem>().add(this); }
void Light::onDisable() { engine().system<RenderSystem>().remove(this); }

TB_REGISTER(Light) {
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("shadows", &Light::shadows);
    t.property<bool>(
        "enabled", [](const Light& c) { return c.enabled(); }, [](Light& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
