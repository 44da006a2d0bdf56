/*
 * Draws wire boxes and spheres, each as one polyline on a LineRenderer that belongs to the owner's
 * object, gated by a flag kept per engine. Both shapes call prepare first and write their points
 * only if it returns a line. The flag is read only inside these calls, so a switch shows or hides
 * a shape the next time its owner asks for it.
 */
#include "world/DebugOverlay.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/LineRenderer.h"

namespace tb {

namespace {
struct OverlayState {
    bool on = false;
};
}  // namespace

// Returns a reference into the engine's own state, so assigning to the result is how the overlay
// is switched.
bool& DebugOverlay::enabled(Engine& engine) { return engine.extension<OverlayState>().on; }

LineRenderer* DebugOverlay::prepare(Component& owner, Ref<LineRenderer>& line, int points, Color color) {
    LineRenderer* l = line.get();
    if (!enabled(owner.engine())) {
        // The line is still null if the overlay has not been on since the owner appeared; nothing
        // is created just to be hidden.
        if (l && l->enabled()) l->setEnabled(false);
        return nullptr;
    }
    if (!l) {
        l = owner.gameObject().addComponent<LineRenderer>();
        l->width = 0.03f;
        line = l;
    }
    l->color = color;
    l->useWorldSpace = true;
    l->setPositionCount(points);
    if (!l->enabled()) l->setEnabled(true);
    return l;
}

void DebugOverlay::wireBox(Component& owner, Ref<LineRenderer>& line, vec3 centre, vec3 size, Color color) {
    LineRenderer* l = prepare(owner, line, kBoxPoints, color);
    if (!l) return;
    // Corners by bits (x, y, z): both rings, then the four uprights, retracing ring edges between them.
    static constexpr int path[kBoxPoints] = {0b000, 0b100, 0b110, 0b010, 0b000, 0b001, 0b101, 0b111,
                                             0b011, 0b001, 0b101, 0b100, 0b110, 0b111, 0b011, 0b010};
    // With size (2, 4, 6) around the origin, code 0b110 gives signs (1, 1, -1) and so the corner
    // (1, 2, -3).
    const vec3 half = size * 0.5f;
    for (int i = 0; i < kBoxPoints; ++i) {
        const int c = path[i];
        vec3 sign((c & 0b100) ? 1 : -1, (c & 0b010) ? 1 : -1, (c & 0b001) ? 1 : -1);
        l->setPosition(i, centre + sign * half);
    }
}

void DebugOverlay::wireSphere(Component& owner, Ref<LineRenderer>& line, vec3 centre, float radius,
                              Color color) {
    LineRenderer* l = prepare(owner, line, kSpherePoints, color);
    if (!l) return;
    const float step = glm::two_pi<float>() / kCircleSegments;
    int n = 0;
    // The circle in the xy plane, then xz, both from (r, 0, 0); a quarter of xy back to
    // (0, r, 0), then the yz circle from there.
    for (int i = 0; i <= kCircleSegments; ++i)
        l->setPosition(n++, centre + radius * vec3(std::cos(step * i), std::sin(step * i), 0));
    // Starts at 1 because the xy circle has just closed on (r, 0, 0), which is also this circle's
    // first point.
    for (int i = 1; i <= kCircleSegments; ++i)
        l->setPosition(n++, centre + radius * vec3(std::cos(step * i), 0, std::sin(step * i)));
    for (int i = 1; i <= kCircleSegments / 4; ++i)
        l->setPosition(n++, centre + radius * vec3(std::cos(step * i), std::sin(step * i), 0));
    for (int i = 1; i <= kCircleSegments + 1; ++i)
        l->setPosition(n++, centre + radius * vec3(0, std::cos(step * i), std::sin(step * i)));
}

}  // namespace tb
