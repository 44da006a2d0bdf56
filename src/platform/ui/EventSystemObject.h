#pragma once
// Marks the scene's "EventSystem" object. While one is active, the engine's EventSystem delivers
// touches to the interface; a level without one receives none.
#include "platform/core/Component.h"

namespace tb {

class EventSystemObject : public Component {
  public:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
