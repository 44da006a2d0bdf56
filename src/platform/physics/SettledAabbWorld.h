#pragma once
// Bullet's dynamics world, less the boxes of sleeping objects recomputed every step. Bullet
// refreshes every object's box each step (leaving sleepers out would change its broadphase and
// so its results); a sleeping object nothing has touched since its box was last computed gets
// that same box handed back instead, so the broadphase sees exactly what it would have. Shapes
// are taken as fixed but for their scaling, margin and, for compounds, their children's box.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace tb {

class SettledAabbWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override;

  private:
    // Everything a box is computed from, as it was when the box was last computed asleep.
    struct Settled {
        const btCollisionObject* object = nullptr;  // null: nothing kept
        const btBroadphaseProxy* proxy = nullptr;
        const btCollisionShape* shape = nullptr;
        int flags = 0;
        btScalar threshold = 0, margin = 0;
        btVector3 scaling;
        btVector3 shapeMin, shapeMax;  // a compound's own local box (moves with its children)
        btVector3 min, max;
        btTransform pose, interpolated;
    };
    static bool untouched(const Settled& s, const btCollisionObject& o);
    void keep(Settled& s, const btCollisionObject& o);
    std::vector<Settled> settled_;  // by place in the world's object array
};

}  // namespace tb
