// The character capsule's motor: a bounded sweep-and-slide through the world, with step
// climbing, landing and a grounded probe.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/QueryCallbacks.h"

namespace tb {

namespace {

// Gap kept between the capsule and geometry, so the next sweep does not start touching, metres.
constexpr float kMinSkin = 0.005f, kMaxSkin = 0.02f;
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

struct CharacterSweeper {
    PhysicsWorldImpl& w;
    ColliderProxy& cp;
    const btConvexShape& shape;
    float skin;
    float minWalkableY;  // cos(slopeLimit)
    int layer;
    CharacterController::MotorQueries& queries;

    struct Hit {
        bool hit = false;
        float fraction = 1;
        vec3 normal{0};
        vec3 point{0};
    };

    // Whether walkable ground lies just below a point (the top of a ledge whose edge we touch).
    bool walkableBelow(vec3 p) const {
        btVector3 from = toBt(p + kUp * kLedgeProbe), to = toBt(p - kUp * kLedgeProbe);
        RayCallback cb(w, from, to, LayerMask::all());
        cb.ignoreMover = cp.serial;
        ++queries.rays;
        w.world.rayTest(from, to, cb);
        return cb.hasHit() && cb.hit && walkable(normalizedOrZero(toGlm(cb.m_hitNormalWorld)));
    }

    Hit sweep(vec3 from, vec3 to) const {
        Hit h;
        if (glm::length(to - from) < kMinMove) return h;
        btTransform a = makeTransform(from, quat(1, 0, 0, 0)), b = makeTransform(to, quat(1, 0, 0, 0));
        SweepCallback cb(w, a.getOrigin(), b.getOrigin(), LayerMask::all());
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
            float travel = std::max(0.0f, h.fraction * len - skin);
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

    // Pushes the capsule out of anything it starts inside.
    void depenetrate(vec3& pos) const {
        btCollisionObject& obj = *cp.object;
        for (int pass = 0; pass < kMaxDepenetrationPasses; ++pass) {
            obj.setWorldTransform(makeTransform(pos, quat(1, 0, 0, 0)));
            struct Cb : btCollisionWorld::ContactResultCallback {
                const CharacterSweeper& s;
                vec3 push{0};
                explicit Cb(const CharacterSweeper& s) : s(s) {}
                bool needsCollision(btBroadphaseProxy* proxy) const override {
                    const ProxyInfo* i = infoOf(proxy);
                    return i && i->role != ProxyRole::Trigger && i->moverId != s.cp.serial &&
                           s.w.layersCollide(s.layer, i->layer) && i->collider != &s.cp;
                }
                btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* w0, int, int,
                                         const btCollisionObjectWrapper*, int, int) override {
                    if (p.getDistance() >= 0) return 0;
                    // Normal on B points from B towards A; push the capsule away from the other side.
                    vec3 n = toGlm(p.m_normalWorldOnB);
                    if (w0->getCollisionObject() != s.cp.object.get()) n = -n;
                    vec3 d = n * -p.getDistance();
                    for (int k = 0; k < 3; ++k)
                        if (std::abs(d[k]) > std::abs(push[k])) push[k] = d[k];
                    return 0;
                }
            } cb(*this);
            ++queries.overlapTests;
            w.world.contactTest(&obj, cb);
            if (glm::length(cb.push) < 1e-5f) break;
            pos += cb.push + normalizedOrZero(cb.push) * skin;
        }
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
    CharacterSweeper s{*this,
                       *cp,
                       *static_cast<const btConvexShape*>(cp->shape.get()),
                       std::clamp(cc.skinWidth, kMinSkin, kMaxSkin),
                       std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f))),
                       cc.gameObject().layer(),
                       cc.queries_};
    s.depenetrate(pos);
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
            float travel = h.hit ? std::max(0.0f, h.fraction * up - s.skin) : up;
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
        Hit h = s.sweep(pos, pos - kUp * (s.skin + kGroundProbe));
        grounded = h.hit && s.walkable(h.normal);
    }
    float dt = engine.time.deltaTime;
    cc.grounded_ = grounded;
    cc.flags_ = flags;
    cc.velocity_ = dt > 0 ? (pos - start) / dt : vec3(0);
    return flags;
}

}  // namespace tb
