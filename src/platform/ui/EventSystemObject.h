#pragma once
// Marks the scene's "EventSystem" object. While one is active, the engine's EventSystem delivers
// touches to the interface; a level without one receives none.
#include "platform/core/Component.h"

namespace tb {

class Engine;
class GameObject;

class EventSystemObject : public Component {
  public:
    // Makes an active "EventSystem" object in the current scene unless an object of that name
    // exists, so that the scene's interface receives touches. Returns the object found or made.
    static GameObject* ensure(Engine& engine);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
