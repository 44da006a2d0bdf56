/*
 * Spares Bullet the box computation for objects that stay asleep. updateAabbs walks the world's
 * object array: a sleeper whose stored inputs still match gets its stored box passed to the
 * broadphase again, and any other object goes through updateSingleAabb, after which keep stores
 * the inputs and the resulting box. Records sit by array place, so when the array is reordered the
 * object pointer in the record no longer matches and the box is simply computed anew.
 */
#include "platform/physics/SettledAabbWorld.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tb {

namespace {

// A compound's local box, which moving a child changes without any count of it.
struct CompoundBox : btCompoundShape {
    static constexpr btVector3 btCompoundShape::*min = &CompoundBox::m_localAabbMin;
    static constexpr btVector3 btCompoundShape::*max = &CompoundBox::m_localAabbMax;
};
// Shapes other than compounds give the same zeros both times, so for them this part of the
// comparison holds.
const btVector3 kNoBox(0, 0, 0);
const btVector3& shapeMin(const btCollisionShape& s) {
    return s.isCompound() ? static_cast<const btCompoundShape&>(s).*CompoundBox::min : kNoBox;
}
const btVector3& shapeMax(const btCollisionShape& s) {
    return s.isCompound() ? static_cast<const btCompoundShape&>(s).*CompoundBox::max : kNoBox;
}

// Bit for bit, eight bytes at a time: a plain memcmp call here costs more than the compare.
template <class T>
bool sameBits(const T& a, const T& b) {
    using Word = std::conditional_t<sizeof(T) % sizeof(uint64_t) == 0, uint64_t, uint32_t>;
    static_assert(sizeof(T) % sizeof(Word) == 0);
    // Differences gather without an early exit. Comparing bits makes 0 and -0 differ, which costs
    // a recompute, while an unchanged NaN counts as equal.
    Word diff = 0;
    for (size_t i = 0; i < sizeof(T); i += sizeof(Word)) {
        Word x, y;
        std::memcpy(&x, reinterpret_cast<const char*>(&a) + i, sizeof x);
        std::memcpy(&y, reinterpret_cast<const char*>(&b) + i, sizeof y);
        diff |= x ^ y;
    }
    return diff == 0;
}

}  // namespace

bool SettledAabbWorld::untouched(const Settled& s, const btCollisionObject& o) {
    // Reading h below needs no null check: keep stores a record only with a proxy, so s.proxy == h
    // already rules null out.
    const btBroadphaseProxy* h = o.getBroadphaseHandle();
    const btCollisionShape* shape = o.getCollisionShape();
    // The proxy's own box catches a re-add or a box set from outside since.
    return s.object == &o && s.proxy == h && s.shape == shape && shape && s.flags == o.getCollisionFlags() &&
           s.threshold == gContactBreakingThreshold && sameBits(s.margin, shape->getMargin()) &&
           sameBits(s.scaling, shape->getLocalScaling()) && sameBits(s.shapeMin, shapeMin(*shape)) &&
           sameBits(s.shapeMax, shapeMax(*shape)) && sameBits(s.min, h->m_aabbMin) &&
           sameBits(s.max, h->m_aabbMax) && sameBits(s.pose, o.getWorldTransform()) &&
           sameBits(s.interpolated, o.getInterpolationWorldTransform());
}

void SettledAabbWorld::keep(Settled& s, const btCollisionObject& o) {
    const btBroadphaseProxy* h = o.getBroadphaseHandle();
    const btCollisionShape* shape = o.getCollisionShape();
    if (o.getActivationState() != ISLAND_SLEEPING || !h || !shape) {
        // A null object makes the next untouched fail, so the box is computed again.
        s.object = nullptr;
        return;
    }
    s.object = &o;
    s.proxy = h;
    s.shape = shape;
    s.flags = o.getCollisionFlags();
    s.threshold = gContactBreakingThreshold;
    s.margin = shape->getMargin();
    s.scaling = shape->getLocalScaling();
    s.shapeMin = shapeMin(*shape);
    s.shapeMax = shapeMax(*shape);
    s.min = h->m_aabbMin;
    s.max = h->m_aabbMax;
    s.pose = o.getWorldTransform();
    s.interpolated = o.getInterpolationWorldTransform();
}

void SettledAabbWorld::updateAabbs() {
    // Without the forced update Bullet refreshes active objects only, so there is nothing to save.
    if (!getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    const int n = m_collisionObjects.size();
    if (settled_.size() < size_t(n)) settled_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        Settled& s = settled_[size_t(i)];
        if (o->getActivationState() == ISLAND_SLEEPING && untouched(s, *o)) {
            // The call still moves the proxy to the broadphase's current stage, as a fresh box would.
            m_broadphasePairCache->setAabb(o->getBroadphaseHandle(), s.min, s.max, m_dispatcher1);
            continue;
        }
        updateSingleAabb(o);
        keep(s, *o);
    }
}

}  // namespace tb
