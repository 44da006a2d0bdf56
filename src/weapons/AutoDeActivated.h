#pragma once
// Hides or removes its object a fixed time after each time the object is shown.
#include "platform/core/Component.h"
#include "weapons/DeactiveType.h"

namespace tb {

class AutoDeActivated : public Component {
  public:
    DeactiveType deactiveType = DeactiveType::Disable;
    float deactivatetime = 2;  // seconds of game time after each show

    void DeactiveObject();

    void onEnable() override;

  private:
    Sequence DeactiveAfterDelay();
};

}  // namespace tb
