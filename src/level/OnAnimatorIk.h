#pragma once
// Relays the animation system's inverse-kinematics pass on its object to handlers wired in data.
#include "platform/core/Component.h"
#include "platform/core/EventList.h"

namespace tb {

class OnAnimatorIk : public Component {
  public:
    EventList<> onAnimatorIK;

    // The layer of the pass is not passed on.
    void onAnimatorIk(int layer) override { onAnimatorIK.invoke(); }
};

}  // namespace tb
