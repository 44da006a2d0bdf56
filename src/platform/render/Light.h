#pragma once
// A directional light shining along its object's forward axis. The brightest live one lights
// the scene; without any, a default sun from above and behind the camera is used.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class Light : public Component {
  public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    bool shadows = true;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
