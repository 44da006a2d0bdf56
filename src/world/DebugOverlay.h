#pragma once
// The designers' overlay: editor aids draw their wire shapes through the renderer only while it
// is switched on. Off in play, so the aids change nothing there.
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class Component;
class Engine;
class LineRenderer;

class DebugOverlay {
  public:
    // Whether the overlay is on in `engine` (off until switched on).
    static bool& enabled(Engine& engine);

    static constexpr int kBoxPoints = 16;  // one polyline over all 12 edges of a box
    static constexpr int kCircleSegments = 32;
    static constexpr int kSpherePoints = 3 * kCircleSegments + 3 + kCircleSegments / 4;

    // Keeps `line` (added to the owner's object on first use) drawing a wire box while the
    // overlay is on, and hides it while it is off.
    static void wireBox(Component& owner, Ref<LineRenderer>& line, vec3 centre, vec3 size, Color color);
    // The same for a sphere drawn as three great circles.
    static void wireSphere(Component& owner, Ref<LineRenderer>& line, vec3 centre, float radius, Color color);

  private:
    static LineRenderer* prepare(Component& owner, Ref<LineRenderer>& line, int points, Color color);
};

}  // namespace tb
