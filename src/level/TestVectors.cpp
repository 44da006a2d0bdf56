/*
 * Writes a log line when the measured distance changes, and none while the overlay is off.
 */
#include "level/TestVectors.h"

#include <iostream>

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "world/DebugOverlay.h"

namespace tb {

void TestVectors::onFrame() {
    if (!DebugOverlay::enabled(engine())) return;
    GameObject* other = vector2.get();
    if (!other) return;
    const float distance = glm::distance(transform().position(), other->transform().position());
    // Distances are not negative, so the starting -1 lets the first one through, zero included.
    if (distance == logged_) return;
    logged_ = distance;
    std::clog << distance << '\n';
}

TB_REGISTER(TestVectors) { t.field("vector2", &TestVectors::vector2); }

}  // namespace tb
