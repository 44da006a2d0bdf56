#pragma once
// Loads a scene by build index when its interface element is clicked (the stand-in menus use it).
#include "platform/core/Component.h"
#include "platform/ui/PointerHandler.h"

namespace tb {

class LoadSceneOnClick : public Component, public PointerHandler {
  public:
    int buildIndex = 2;

    void onPointerClick(const PointerEventData& e) override;
    void Load();
};

}  // namespace tb
