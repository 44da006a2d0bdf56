#pragma once
// An explosive prop: set off by a hit, a touch, a timer or another blast.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class Destroyable : public Component {
  public:
    // Sets the prop off; `pos` is where the hit that set it off came from.
    void IntanceDestroy(vec3 pos);
};

}  // namespace tb
