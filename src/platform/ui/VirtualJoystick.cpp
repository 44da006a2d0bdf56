/*
 * Converts the owning touch's position into a stick vector of length 0 to 1 and moves the knob to
 * match. A press claims the stick and tracks at once, drags track again, and release or disabling
 * goes through reset.
 */
#include "platform/ui/VirtualJoystick.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/ui/RectTransform.h"

namespace tb {

float VirtualJoystick::radius() const {
    if (handleRange > 0) return handleRange;
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return 0;
    vec2 size = rt->screenRect().size();
    return std::min(size.x, size.y) * 0.5f;
}

void VirtualJoystick::track(vec2 position) {
    auto* rt = gameObject().getComponent<RectTransform>();
    float r = radius();
    // Without a rectangle or a positive radius there is no direction to compute, and the division
    // below would fail.
    if (!rt || r <= 0) {
        input_ = vec2(0);
        return;
    }
    vec2 v = (position - rt->centre()) / r;
    float len = glm::length(v);
    // With radius 50, a touch 30 pixels right gives 0.6; one 100 pixels right gives 2, cut to 1.
    input_ = len > 1 ? v / len : v;
    if (RectTransform* knob = handle.get()) {
        vec2 scale = RectTransform::parentFrame(knob->gameObject()).scale;
        // The parent's scale multiplies anchoredPosition, so it is divided out: 30 screen pixels
        // under scale 2 are stored as 15. The small floor prevents division by zero.
        knob->anchoredPosition = input_ * r / glm::max(glm::abs(scale), vec2(1e-6f));
    }
}

void VirtualJoystick::reset() {
    pointerId_ = -1;
    input_ = vec2(0);
    if (RectTransform* knob = handle.get()) knob->anchoredPosition = vec2(0);
}

void VirtualJoystick::onPointerDown(const PointerEventData& e) {
    if (pointerId_ >= 0) return;  // the first touch on the stick owns it
    pointerId_ = e.pointerId;
    track(e.position);
}

void VirtualJoystick::onDrag(const PointerEventData& e) {
    if (e.pointerId == pointerId_) track(e.position);
}

void VirtualJoystick::onPointerUp(const PointerEventData& e) {
    if (e.pointerId == pointerId_) reset();
}

// A hidden stick springs back; its touch's up will not reach it.
void VirtualJoystick::onDisable() { reset(); }

TB_REGISTER(VirtualJoystick) {
    t.field("handleRange", &VirtualJoystick::handleRange);
    t.field("handle", &VirtualJoystick::handle);
}

}  // namespace tb
