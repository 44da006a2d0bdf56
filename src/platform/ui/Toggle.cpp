/*
 * Flips a state on click, shows or hides a graphic to match, and reports the change through
 * setIsOn.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace tb {

void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    // The state and graphic are updated first, so handlers see the new state; a handler that sets
    // the same value again returns early above.
    updateVisuals();
    onValueChanged.invoke(isOn);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn = on;
    updateVisuals();
}

// Matches the graphic to the initial isOn without firing the event.
void Toggle::onCreate() { updateVisuals(); }

void Toggle::onPointerClick(const PointerEventData&) {
    if (interactable && CanvasGroup::effectiveInteractable(gameObject())) setIsOn(!isOn);
}

void Toggle::updateVisuals() {
    if (Graphic* g = graphic.get()) g->setEnabled(isOn);
}

TB_REGISTER(Toggle) {
    t.field("isOn", &Toggle::isOn);
    t.field("interactable", &Toggle::interactable);
    t.field("graphic", &Toggle::graphic);
    t.field("onValueChanged", &Toggle::onValueChanged);
    t.method("SetIsOn", &Toggle::setIsOn);
}

}  // namespace tb
