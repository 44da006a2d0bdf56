#pragma once
// Shared part of the look-pad and the drag button: follows the first touch that went down on the
// element and, once per frame, reports how far it moved since the previous frame, in screen
// pixels. Zero while the touch rests, when there is none, and in the frame it ends.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/PointerHandler.h"

namespace tb {

class TouchDragControl : public Component, public PointerHandler, public EventSystem::FrameSampler {
  public:
    vec2 frameDelta() const { return delta_; }
    bool held() const { return pointerId_ >= 0; }

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void samplePointerFrame() override;
    void onEnable() override;
    void onDisable() override;

  private:
    int pointerId_ = -1;
    vec2 current_{0};   // latest position of the touch
    vec2 previous_{0};  // its position at the previous sample
    vec2 delta_{0};
};

}  // namespace tb
