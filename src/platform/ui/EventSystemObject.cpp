/*
 * Counts enabled markers into the event system, which delivers touches while the count is above
 * zero, so each enable must be matched by one disable.
 */
#include "platform/ui/EventSystemObject.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/EventSystem.h"

namespace tb {

GameObject* EventSystemObject::ensure(Engine& e) {
    // Found by name alone: the object is returned as it is, without adding the component.
    for (auto& go : e.objects())
        if (!go->destroyed() && go->name == "EventSystem") return go.get();
    GameObject* made = e.createObject("EventSystem");
    made->addComponent<EventSystemObject>();
    return made;
}

void EventSystemObject::onCreate() { engine().system<EventSystem>(); }
void EventSystemObject::onEnable() { engine().system<EventSystem>().addMarker(); }
void EventSystemObject::onDisable() {
    if (auto* es = engine().findSystem<EventSystem>()) es->removeMarker();
}

TB_REGISTER(EventSystemObject) {}

}  // namespace tb
