/*
 * Sets the claw's transform from the rope's last two points on each animator IK call, or back to
 * rest when there is no rope to follow.
 */
#include "player/GrappleClaw.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/render/LineRenderer.h"

namespace tb {

void GrappleClaw::onAnimatorIk(int) {
    GameObject* object = claw.get();
    if (!object) return;
    Transform& t = object->transform();
    const LineRenderer* line = rope.get();
    // A direction needs two points, so a shorter line counts as no rope.
    if (!line || !line->isActiveAndEnabled() || line->positionCount() < 2) {
        t.setLocalPosition(vec3(0));
        t.setLocalRotation(quat(1, 0, 0, 0));
        return;
    }
    const int last = line->positionCount() - 1;
    const vec3 end = line->worldPosition(last);
    const vec3 along = end - line->worldPosition(last - 1);
    // The points are under 0.0001 apart: normalizing could divide by zero, so the claw moves but
    // keeps its last rotation.
    if (glm::dot(along, along) < 1e-8f) {
        t.setPosition(end);
        return;
    }
    t.setPositionAndRotation(end, lookRotation(glm::normalize(along)));
}

TB_REGISTER(GrappleClaw) {
    t.field("rope", &GrappleClaw::rope).required();
    t.field("claw", &GrappleClaw::claw).required();
}

}  // namespace tb
