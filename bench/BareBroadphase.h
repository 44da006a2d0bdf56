#pragma once
// The broadphase of the bare Bullet references, set up as the engine's is, so their ratios
// compare the same work.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/physics/PhysicsWorld.h"

namespace tbbench {

struct BareBroadphase : btDbvtBroadphase {
    BareBroadphase() { setVelocityPrediction(tb::PhysicsWorld::kBroadphasePrediction); }
};

}  // namespace tbbench
