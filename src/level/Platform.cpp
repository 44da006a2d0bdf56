/*
 * Draws a wire box every frame around an object's position plus centerOffset, in one colour for a
 * platform and another for a set.
 */
#include "level/Platform.h"

#include "level/PlatformsSet.h"
#include "platform/core/Transform.h"
#include "platform/data/Registry.h"
#include "world/DebugOverlay.h"

namespace tb {

namespace {
constexpr Color kPlatformColor{0.2f, 0.9f, 0.3f, 1};
constexpr Color kSetColor{0.2f, 0.6f, 1, 1};
}  // namespace

void BoundsMarker::drawBounds(Color color) {
    // The offset is added unrotated, so turning the object does not swing the box's centre around
    // it.
    DebugOverlay::wireBox(*this, wire_, transform().position() + centerOffset, boundSize, color);
}

void Platform::onFrame() { drawBounds(kPlatformColor); }
void PlatformsSet::onFrame() { drawBounds(kSetColor); }

TB_REGISTER(Platform) {
    t.field("centerOffset", &Platform::centerOffset);
    t.field("boundSize", &Platform::boundSize);
}

TB_REGISTER(PlatformsSet) {
    t.field("platforms", &PlatformsSet::platforms);
    t.field("centerOffset", &PlatformsSet::centerOffset);
    t.field("boundSize", &PlatformsSet::boundSize);
}

}  // namespace tb
