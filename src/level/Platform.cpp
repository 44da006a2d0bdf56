/*
 * Asks the debug overlay each frame for a wire box around a platform or a set of platforms, with a
 * colour for each kind.
 */
#include "level/Platform.h"

#include "level/DebugOverlay.h"
#include "level/PlatformsSet.h"
#include "platform/core/Transform.h"
#include "platform/data/Registry.h"

namespace tb {

namespace {
constexpr Color kPlatformColor{0.2f, 0.9f, 0.3f, 1};
constexpr Color kSetColor{0.2f, 0.6f, 1, 1};
}  // namespace

void Platform::onFrame() {
    // The offset is added without rotation: position (10, 0, 0) with offset (0, 1, 0) centres the
    // box at (10, 1, 0).
    DebugOverlay::wireBox(*this, wire_, transform().position() + centerOffset, boundSize, kPlatformColor);
}

void PlatformsSet::onFrame() {
    DebugOverlay::wireBox(*this, wire_, transform().position() + centerOffset, boundSize, kSetColor);
}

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
