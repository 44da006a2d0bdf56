#pragma once
// An on/off switch flipped by a click. Changing isOn through setIsOn or by a click fires
// onValueChanged (only when it changes); the optional graphic shows while it is on.
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace tb {

class Graphic;

class Toggle : public Component, public PointerHandler {
  public:
    bool isOn = true;
    bool interactable = true;
    Ref<Graphic> graphic;  // the check mark
    EventList<bool> onValueChanged;

    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    void onCreate() override;
    void onPointerClick(const PointerEventData& e) override;

  private:
    void updateVisuals();
};

}  // namespace tb
