#pragma once
// Editor aid: marks a platform's extent with a wire box in the debug overlay. No effect in play.
// PlatformsSet marks a group of them the same way.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class LineRenderer;

// The box both markers draw: centred at the object's position + centerOffset.
class BoundsMarker : public Component {
  public:
    vec3 centerOffset{0};  // metres from the object's position
    vec3 boundSize{1};     // metres

  protected:
    void drawBounds(Color color);

  private:
    Ref<LineRenderer> wire_;
};

class Platform : public BoundsMarker {
  public:
    void onFrame() override;
};

}  // namespace tb
