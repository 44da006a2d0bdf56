#pragma once
// Editor aid: while the debug overlay is on, writes the distance from its object to `vector2`
// to the log each time it changes. No effect in play.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class GameObject;

class TestVectors : public Component {
  public:
    Ref<GameObject> vector2;

    void onFrame() override;

  private:
    float logged_ = -1;  // the distance last written; none yet
};

}  // namespace tb
