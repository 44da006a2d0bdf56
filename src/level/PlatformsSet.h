#pragma once
// Editor aid: a group of platforms, marked with its own wire box in the debug overlay. No effect
// in play.
#include <vector>

#include "level/Platform.h"

namespace tb {

class PlatformsSet : public BoundsMarker {
  public:
    std::vector<Ref<Platform>> platforms;

    void onFrame() override;
};

}  // namespace tb
