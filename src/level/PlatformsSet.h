#pragma once
// Editor aid: a group of platforms, marked with its own wire box in the debug overlay. No effect
// in play.
#include <vector>

#include "level/Platform.h"

namespace tb {

class PlatformsSet : public Component {
  public:
    std::vector<Ref<Platform>> platforms;
    vec3 centerOffset{0};  // metres from the object's position
    vec3 boundSize{1};     // metres

    void onFrame() override;

  private:
    Ref<LineRenderer> wire_;
};

}  // namespace tb
