#pragma once
// On-screen stick. While a touch holds it, moveInput() is the touch's offset from the centre of
// the joystick's rectangle divided by handleRange, normalised to length 1 beyond that radius,
// as (x, 0, y). Zero at rest and from the frame the touch ends.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace tb {

class RectTransform;

class VirtualJoystick : public Component, public PointerHandler {
  public:
    float handleRange = 0;      // drag radius in pixels; 0 or less: half the rectangle's smaller side
    Ref<RectTransform> handle;  // optional knob, moved to the stick position (anchoredPosition)

    vec3 moveInput() const { return {input_.x, 0, input_.y}; }
    vec2 direction() const { return input_; }
    bool held() const { return pointerId_ >= 0; }
    float radius() const;  // the effective drag radius in pixels

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

  private:
    void track(vec2 position);
    void reset();
    int pointerId_ = -1;
    vec2 input_{0};
};

}  // namespace tb
