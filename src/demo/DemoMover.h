#pragma once
// Demo scene piece: walks back and forth between two points, turning round after a pause.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class DemoMover : public Component {
  public:
    vec3 pointA{0};
    vec3 pointB{0, 0, 5};
    float speed = 2;         // metres per second
    float pauseTime = 0.5f;  // seconds waited at each end
    int legs = 0;            // completed trips from one end to the other

    void onSceneStart() override;
    Sequence Patrol();

  private:
    bool towardsB_ = true;
};

}  // namespace tb
