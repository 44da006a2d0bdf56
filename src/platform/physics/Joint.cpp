/*
 * Adds joints to the physics world when enabled, takes them out when disabled, and registers the
 * fields of the base joint and both joint kinds. The constraint itself is not built here: these
 * methods only hand the joint over to the world.
 */
#include "platform/physics/Joint.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tb {

void Joint::onEnable() { engine().system<PhysicsWorld>().addJoint(*this); }

void Joint::onDisable() {
    // With no physics world left there is nothing to remove the joint from.
    if (auto* w = engine().findSystem<PhysicsWorld>()) w->removeJoint(*this);
}

TB_REGISTER(Joint) {
    t.field("connectedBody", &Joint::connectedBody);
    t.field("anchor", &Joint::anchor);
    t.field("axis", &Joint::axis);
    t.field("enableCollision", &Joint::enableCollision);
}

TB_REGISTER(CharacterJoint) {
    t.base<Joint>();
    t.field("swingAxis", &CharacterJoint::swingAxis);
    t.field("swing1Limit", &CharacterJoint::swing1Limit);
    t.field("swing2Limit", &CharacterJoint::swing2Limit);
    t.field("twistLimit", &CharacterJoint::twistLimit);
}

TB_REGISTER(HingeJoint) {
    t.base<Joint>();
    t.field("useLimits", &HingeJoint::useLimits);
    t.field("min", &HingeJoint::min);
    t.field("max", &HingeJoint::max);
}

}  // namespace tb
