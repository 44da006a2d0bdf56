#include "platform/ui/EventSystemObject.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/ui/EventSystem.h"

namespace tb {

void EventSystemObject::onCreate() { engine().system<EventSystem>(); }
void EventSystemObject::onEnable() { engine().system<EventSystem>().addMarker(); }
void EventSystemObject::onDisable() {
    if (auto* es = engine().findSystem<EventSystem>()) es->removeMarker();
}

TB_REGISTER(EventSystemObject) {}

}  // namespace tb
