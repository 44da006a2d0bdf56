// The character capsule's motor: a bounded sweep-and-slide through the world, with step
// climbing, landing and a grounded probe. Queries that cannot find anything are not run: a
// sweep with nothing solid near its path, and the push-out test while nothing around the
// capsule changed since the last move ended clear.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/QueryCallbacks.h"

namespace tb {

namespace {

// Gap kept between the capsule and geometry, so the next sweep does not start touching: a
// sweep from within Bullet's contact distance (1 mm) sees nothing, metres.
constexpr float kSkin = 0.02f;
// Slide passes per phase: each removes the motion into one surface; three surfaces pin a
// capsule in a corner, one more catches numerical leftovers.
constexpr int kMaxSlideIterations = 4;
// Push-out passes when a move starts inside geometry (something spawned or moved onto us).
constexpr int kMaxDepenetrationPasses = 4;
// Shorter moves than this are dropped, metres (avoids sweeps that only find noise).
constexpr float kMinMove = 1e-5f;
// How far below the capsule the grounded probe looks, beyond the skin, metres.
constexpr float kGroundProbe = 0.05f;
// A step edge is told from a steep slope by a ray this far past the edge and this long, metres.
constexpr float kLedgeInset = 0.03f, kLedgeProbe = 0.05f;
// Geometry whose box stays this far from a query's box cannot touch the capsule in it: five
// times the distance within which Bullet calls two shapes touching, metres. Below the skin, so
// the floor under a standing capsule is out of reach of its sideways and upward sweeps.
constexpr float kClearance = 0.005f;
static_assert(kClearance < kSkin);

using Surroundings = CharacterController::Surroundings;

// Calls f with every broadphase proxy whose box overlaps [lo, hi]. Walks Bullet's trees with a
// stack kept between calls, as the broadphase's own box query allocates one per call.
template <class F>
void forEachProxyIn(btDbvtBroadphase& broadphase, const btVector3& lo, const btVector3& hi, F&& f) {
    struct Visit : btDbvt::ICollide {
        F& f;
        explicit Visit(F& f) : f(f) {}
        void Process(const btDbvtNode* leaf) override { f(static_cast<btBroadphaseProxy*>(leaf->data)); }
    } visit(f);
    thread_local btNodeStack stack;
    btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (btDbvt& set : broadphase.m_sets) set.collideTVNoStackAlloc(set.m_root, box, stack, visit);
}

struct CharacterSweeper {
    PhysicsWorldImpl& w;
    ColliderProxy& cp;
    const btCapsuleShape& shape;
    float minWalkableY;  // cos(slopeLimit)
    int layer;
    CharacterController::MotorQueries& queries;
    mutable bool touchedAtStart = false;  // a sweep of this move started touching something

    struct Hit {
        bool hit = false;
        float fraction = 1;
        vec3 normal{0};
        vec3 point{0};
    };

    // Layers this capsule collides with: every query of the motor sees only those.
    LayerMask solidLayers() const { return {w.layerMatrix[size_t(layer & 31)]}; }

    // Whether the capsule collides with the object: what the sweeps and the push-out test may
    // see, or more (rigid bodies whole, their children are told apart when hit).
    bool solid(const ProxyInfo* i) const {
        return i && i->role != ProxyRole::Trigger && i->moverId != cp.serial &&
               w.layersCollide(layer, i->layer);
    }

    // Calls f(object, box) for every solid object whose own box comes within kClearance of
    // [lo, hi].
    template <class F>
    void forEachSolidNear(btVector3 lo, btVector3 hi, F&& f) const {
        btVector3 margin(kClearance, kClearance, kClearance);
        lo -= margin;
        hi += margin;
        forEachProxyIn(w.broadphase, lo, hi, [&](btBroadphaseProxy* proxy) {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!solid(infoOf(o))) return;
            btVector3 a, b;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), a, b);
            if (TestAabbAgainstAabb2(a, b, lo, hi)) f(o, a, b);
        });
    }

    void capsuleBox(vec3 at, btVector3& lo, btVector3& hi) const {
        shape.getAabb(makeTransform(at, quat(1, 0, 0, 0)), lo, hi);
    }

    // Whether walkable ground lies just below a point (the top of a ledge whose edge we touch).
    bool walkableBelow(vec3 p) const {
        btVector3 from = toBt(p + kUp * kLedgeProbe), to = toBt(p - kUp * kLedgeProbe);
        RayCallback cb(w, from, to, solidLayers());
        cb.ignoreMover = cp.serial;
        ++queries.rays;
        w.world.rayTest(from, to, cb);
        return cb.hasHit() && cb.hit && walkable(normalizedOrZero(toGlm(cb.m_hitNormalWorld)));
    }

    Hit sweep(vec3 from, vec3 to) const {
        Hit h;
        if (glm::length(to - from) < kMinMove) return h;
        btTransform a = makeTransform(from, quat(1, 0, 0, 0)), b = makeTransform(to, quat(1, 0, 0, 0));
        // The capsule's path lies inside the box of its two ends; with nothing near that box
        // the sweep would find nothing.
        btVector3 lo, hi, lo2, hi2;
        shape.getAabb(a, lo, hi);
        shape.getAabb(b, lo2, hi2);
        lo.setMin(lo2);
        hi.setMax(hi2);
        bool near = false;
        forEachSolidNear(lo, hi,
                         [&](const btCollisionObject*, const btVector3&, const btVector3&) { near = true; });
        if (!near) return h;
        // Hits at the very start are not reported, so the sweep passes through what the capsule
        // already touches: the move cannot then be trusted to end clear.
        struct Cb : SweepCallback {
            bool& touching;
            Cb(const CharacterSweeper& s, const btVector3& from, const btVector3& to)
                : SweepCallback(s.w, from, to, s.solidLayers()), touching(s.touchedAtStart) {}
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                                     bool normalInWorldSpace) override {
                if (r.m_hitFraction <= 0) touching = true;
                return SweepCallback::addSingleResult(r, normalInWorldSpace);
            }
        } cb(*this, a.getOrigin(), b.getOrigin());
        cb.ignoreMover = cp.serial;
        cb.requireLayerCollide = layer;
        ++queries.sweeps;
        w.world.convexSweepTest(&shape, a, b, cb, 0);
        if (cb.hasHit() && cb.hit) {
            h.hit = true;
            h.fraction = cb.m_closestHitFraction;
            h.normal = normalizedOrZero(toGlm(cb.m_hitNormalWorld));
            h.point = toGlm(cb.m_hitPointWorld);
        }
        return h;
    }

    bool walkable(vec3 n) const { return n.y >= minWalkableY - 1e-4f; }

    // Moves pos along move, sliding along what it hits. `walking` treats steep surfaces as
    // walls (no climbing); `landing` stops on walkable ground instead of sliding down it.
    void slide(vec3& pos, vec3 move, bool walking, bool landing, CollisionFlags& flags, bool* landedWalkable,
               vec3 stepDir = vec3(0)) const {
        vec3 remaining = move;
        for (int iter = 0; iter < kMaxSlideIterations; ++iter) {
            float len = glm::length(remaining);
            if (len < kMinMove) break;
            vec3 dir = remaining / len;
            Hit h = sweep(pos, pos + remaining);
            if (!h.hit) {
                pos += remaining;
                break;
            }
            float travel = std::max(0.0f, h.fraction * len - kSkin);
            pos += dir * travel;
            vec3 n = h.normal;
            bool floor = walkable(n);
            // Landing on the rounded edge of a step gives a steep normal; the step's top counts.
            if (landing && !floor && stepDir != vec3(0) && walkableBelow(h.point + stepDir * kLedgeInset))
                floor = true;
            if (floor)
                flags |= CollisionFlags::Below;
            else if (n.y < -0.1f)
                flags |= CollisionFlags::Above;
            else
                flags |= CollisionFlags::Sides;
            if (landedWalkable) *landedWalkable = floor;
            if (landing && floor) break;
            if (walking && !floor && n.y > 0) {
                vec3 flat = normalizedOrZero(vec3(n.x, 0, n.z));
                if (flat != vec3(0)) n = flat;
            }
            vec3 left = remaining - dir * travel;
            remaining = left - n * glm::dot(left, n);
            if (landing && remaining.y > 0) remaining.y = 0;  // sliding down never lifts
        }
    }

    // Pushes the capsule out of anything it starts inside. Returns false when it is still
    // inside after the last pass.
    bool depenetrate(vec3& pos) const {
        btCollisionObject& obj = *cp.object;
        for (int pass = 0; pass < kMaxDepenetrationPasses; ++pass) {
            obj.setWorldTransform(makeTransform(pos, quat(1, 0, 0, 0)));
            struct Cb : btCollisionWorld::ContactResultCallback {
                const CharacterSweeper& s;
                vec3 push{0};
                explicit Cb(const CharacterSweeper& s) : s(s) {}
                // Moving bodies do not push the capsule: it is kinematic, so physics pushes them out
                // of it, and a bullet reaches it and touches instead of shoving it back.
                bool needsCollision(btBroadphaseProxy* proxy) const override {
                    const ProxyInfo* i = infoOf(proxy);
                    return s.solid(i) && i->collider != &s.cp && i->role != ProxyRole::Dynamic;
                }
                btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* w0, int,
                                         int index0, const btCollisionObjectWrapper* w1, int,
                                         int index1) override {
                    if (p.getDistance() >= 0) return 0;
                    bool capsuleFirst = w0->getCollisionObject() == s.cp.object.get();
                    const btCollisionObject* other = (capsuleFirst ? w1 : w0)->getCollisionObject();
                    if (!querySees(s.w.resolve(other, capsuleFirst ? index1 : index0), s.solidLayers()))
                        return 0;
                    // Normal on B points from B towards A; push the capsule away from the other side.
                    vec3 n = toGlm(p.m_normalWorldOnB);
                    if (!capsuleFirst) n = -n;
                    vec3 d = n * -p.getDistance();
                    for (int k = 0; k < 3; ++k)
                        if (std::abs(d[k]) > std::abs(push[k])) push[k] = d[k];
                    return 0;
                }
            } cb(*this);
            ++queries.overlapTests;
            w.world.contactTest(&obj, cb);
            if (glm::length(cb.push) < 1e-5f) return true;
            pos += cb.push + normalizedOrZero(cb.push) * kSkin;
        }
        return false;
    }

    // The solid objects near the capsule at `at` into `out`; false when there are more than it holds.
    bool gather(vec3 at, Surroundings::Neighbour* out, int& count) const {
        btVector3 lo, hi;
        capsuleBox(at, lo, hi);
        count = 0;
        bool fits = true;
        forEachSolidNear(lo, hi, [&](const btCollisionObject* o, const btVector3& a, const btVector3& b) {
            if (count == Surroundings::kMaxNeighbours) {
                fits = false;
                return;
            }
            Surroundings::Neighbour& n = out[count++];
            n.object = o;
            n.shape = o->getCollisionShape();
            n.lo = toGlm(a);
            n.hi = toGlm(b);
            const btTransform& t = o->getWorldTransform();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) n.pose[size_t(r * 3 + c)] = t.getBasis()[r][c];
            for (int k = 0; k < 3; ++k) n.pose[size_t(9 + k)] = t.getOrigin()[k];
        });
        return fits;
    }

    // Whether the capsule is where the last clear move left it, with the same shape, layers
    // and neighbours, none of them moved: then it cannot be inside anything.
    bool unchangedSince(const Surroundings& s, vec3 position, vec3 offset) const {
        if (!s.valid || s.position != position || s.offset != offset || s.radius != shape.getRadius() ||
            s.halfHeight != shape.getHalfHeight() || s.layer != layer ||
            s.collidesWith != w.layerMatrix[size_t(layer & 31)])
            return false;
        std::array<Surroundings::Neighbour, Surroundings::kMaxNeighbours> now;
        int count = 0;
        if (!gather(position + offset, now.data(), count) || count != s.count) return false;
        for (int i = 0; i < count; ++i)
            if (std::find(s.neighbours.begin(), s.neighbours.begin() + count, now[size_t(i)]) ==
                s.neighbours.begin() + count)
                return false;
        return true;
    }

    void remember(Surroundings& s, vec3 position, vec3 offset) const {
        s.valid = gather(position + offset, s.neighbours.data(), s.count);
        s.position = position;
        s.offset = offset;
        s.radius = shape.getRadius();
        s.halfHeight = shape.getHalfHeight();
        s.layer = layer;
        s.collidesWith = w.layerMatrix[size_t(layer & 31)];
    }
};

}  // namespace

CollisionFlags PhysicsWorldImpl::moveCharacter(CharacterController& cc, vec3 displacement) {
    ensureBuilt();
    ColliderProxy* cp = cc.proxy_;
    if (!cp || !cp->shape || !cp->object || !cp->inWorld) return CollisionFlags::None;
    Transform& t = cc.transform();
    vec3 offset = t.rotation() * (cc.center * t.lossyScale());
    vec3 start = t.position() + offset;
    vec3 pos = start;
    const auto& shape = *static_cast<const btCapsuleShape*>(cp->shape.get());
    CharacterSweeper s{*this,
                       *cp,
                       shape,
                       std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f))),
                       cc.gameObject().layer(),
                       cc.queries_};
    bool clear = s.unchangedSince(cc.surroundings_, t.position(), offset) || s.depenetrate(pos);
    vec3 depenetrated = pos;

    vec3 horizontal(displacement.x, 0, displacement.z);
    float rise = std::max(displacement.y, 0.0f), fall = std::max(-displacement.y, 0.0f);
    bool stepping = cc.isGrounded() && glm::length(horizontal) > kMinMove && cc.stepOffset > 0;
    using Hit = CharacterSweeper::Hit;

    auto attempt = [&](bool withStep, vec3& p, bool& landedWalkable) {
        CollisionFlags flags = CollisionFlags::None;
        p = depenetrated;
        float up = rise + (withStep ? cc.stepOffset : 0);
        float raised = 0;
        if (up > kMinMove) {
            Hit h = s.sweep(p, p + kUp * up);
            float travel = h.hit ? std::max(0.0f, h.fraction * up - kSkin) : up;
            p.y += travel;
            if (h.hit && travel < rise) flags |= CollisionFlags::Above;
            raised = std::max(0.0f, travel - rise);
        }
        s.slide(p, horizontal, true, false, flags, nullptr);
        landedWalkable = false;
        float down = raised + fall;
        if (down > kMinMove)
            s.slide(p, -kUp * down, false, true, flags, &landedWalkable,
                    withStep ? normalizedOrZero(horizontal) : vec3(0));
        return flags;
    };
    bool landed = false;
    CollisionFlags flags = attempt(stepping, pos, landed);
    if (stepping && !landed && pos.y > depenetrated.y + 1e-4f) {
        // Stepped onto something too steep to stand on: walking must not climb it.
        flags = attempt(false, pos, landed);
    }

    t.setPosition(pos - offset);
    cp->object->setWorldTransform(makeTransform(pos, quat(1, 0, 0, 0)));
    cp->lastPos = pos;
    cp->lastRot = quat(1, 0, 0, 0);
    world.updateSingleAabb(cp->object.get());

    bool grounded = hasAny(flags, CollisionFlags::Below);
    if (!grounded && displacement.y <= 0) {
        Hit h = s.sweep(pos, pos - kUp * (kSkin + kGroundProbe));
        grounded = h.hit && s.walkable(h.normal);
    }
    // The sweeps stop short of what they hit, so a move that started clear ends clear unless
    // one of them started touching.
    if (clear && !s.touchedAtStart)
        s.remember(cc.surroundings_, t.position(), offset);
    else
        cc.surroundings_.valid = false;
    float dt = engine.time.deltaTime;
    cc.grounded_ = grounded;
    cc.flags_ = flags;
    cc.velocity_ = dt > 0 ? (pos - depenetrated) / dt : vec3(0);
    return flags;
}

}  // namespace tb
