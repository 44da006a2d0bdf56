#include "platform/ui/TouchDragControl.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/ui/DragButton.h"
#include "platform/ui/LookPad.h"

namespace tb {

void TouchDragControl::onPointerDown(const PointerEventData& e) {
    if (pointerId_ >= 0) return;  // the first touch on the element owns it
    pointerId_ = e.pointerId;
    current_ = previous_ = e.position;
}

void TouchDragControl::onDrag(const PointerEventData& e) {
    if (e.pointerId == pointerId_) current_ = e.position;
}

void TouchDragControl::onPointerUp(const PointerEventData& e) {
    if (e.pointerId == pointerId_) pointerId_ = -1;
}

void TouchDragControl::samplePointerFrame() {
    if (pointerId_ < 0) {
        delta_ = vec2(0);
        return;
    }
    delta_ = current_ - previous_;
    previous_ = current_;
}

void TouchDragControl::onEnable() { engine().system<EventSystem>().addSampler(*this, *this); }

void TouchDragControl::onDisable() {
    // A hidden control lets go of its touch; its up will not reach it.
    pointerId_ = -1;
    delta_ = vec2(0);
    if (auto* es = engine().findSystem<EventSystem>()) es->removeSampler(*this);
}

TB_REGISTER(LookPad) {}
TB_REGISTER(DragButton) {}

}  // namespace tb
