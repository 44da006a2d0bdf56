#pragma once
// Editor aid: marks a platform's extent with a wire box in the debug overlay. No effect in play.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class LineRenderer;

class Platform : public Component {
  public:
    vec3 centerOffset{0};  // metres from the object's position
    vec3 boundSize{1};     // metres

    void onFrame() override;

  private:
    Ref<LineRenderer> wire_;
};

}  // namespace tb
