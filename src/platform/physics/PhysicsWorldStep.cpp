// The physics step, and trigger and contact notifications: touching pairs are collected from
// Bullet's manifolds after the step and delivered with every reference re-checked.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

namespace {

// Manifold points closer than this count as touching; Bullet keeps points alive up to its
// breaking threshold (~2 cm), which would hold pairs past separation.
constexpr float kTouchDistance = 0.001f;

}  // namespace

void PhysicsWorld::physicsTick(float dt) { impl_->step(dt); }

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }

void PhysicsWorldImpl::step(float dt) {
    sync();
    world.stepSimulation(dt, 0, dt);  // exactly one internal step of dt
    ++steps;
    writeBack();
    collectPairs();
    deliver();
}

void PhysicsWorldImpl::collectPairs() {
    current.clear();
    points.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        Pair* pair = nullptr;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            ColliderProxy* c0 = resolve(o0, pt.m_index0);
            ColliderProxy* c1 = resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool flip = c0->serial > c1->serial;
            ColliderProxy* a = flip ? c1 : c0;
            ColliderProxy* b = flip ? c0 : c1;
            if (!pair || pair->lo != a->serial || pair->hi != b->serial) {
                current.push_back({});
                pair = &current.back();
                pair->lo = a->serial;
                pair->hi = b->serial;
                pair->a = a->collider;
                pair->b = b->collider;
                pair->trigger = a->collider->isTrigger || b->collider->isTrigger;
                pair->firstPoint = uint32_t(points.size());
            }
            vec3 normalOnB = toGlm(pt.m_normalWorldOnB);  // from body 1 towards body 0
            points.push_back({(toGlm(pt.getPositionWorldOnA()) + toGlm(pt.getPositionWorldOnB())) * 0.5f,
                              flip ? -normalOnB : normalOnB, pt.getDistance()});
            ++pair->numPoints;
        }
    }
    std::sort(current.begin(), current.end());
    // The same collider pair from two manifolds: keep the first.
    current.erase(std::unique(current.begin(), current.end(),
                              [](const Pair& x, const Pair& y) { return x.lo == y.lo && x.hi == y.hi; }),
                  current.end());

    events.clear();
    size_t i = 0, j = 0;
    while (i < current.size() || j < previous.size()) {
        if (j == previous.size() || (i < current.size() && current[i] < previous[j])) {
            events.push_back({EventKind::Enter, &current[i++]});
        } else if (i == current.size() || previous[j] < current[i]) {
            events.push_back({EventKind::Exit, &previous[j++]});
        } else {
            events.push_back({EventKind::Stay, &current[i++]});
            ++j;
        }
    }
}

namespace {

vec3 colliderVelocity(Collider& c) {
    if (Rigidbody* rb = c.attachedRigidbody()) return rb->velocity();
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) return cc->velocity();
    return vec3(0);
}

// Calls f on every live component of the collider's object and, when the collider sits on a
// child of its rigid body, of the body's object. Components are kept alive across each call.
template <class F>
void forEachReceiver(Collider& c, F&& f) {
    GameObject* objs[2] = {&c.gameObject(), nullptr};
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != objs[0])
        objs[1] = &rb->gameObject();
    Ref<GameObject> refs[2] = {objs[0], objs[1]};
    for (auto& r : refs) {
        GameObject* go = r.get();
        if (!go) continue;
        for (size_t k = 0; k < go->components().size(); ++k) {
            std::shared_ptr<Component> comp = go->components()[k];
            if (comp->destroyed() || !comp->isActiveAndEnabled()) continue;
            f(*comp);
            if (!r.get()) break;  // destroyed by the handler
        }
    }
}

}  // namespace

void PhysicsWorldImpl::deliver() {
    for (const Event& e : events) {
        const Pair& p = *e.pair;
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? p.a.get() : p.b.get();
            Collider* other = side == 0 ? p.b.get() : p.a.get();
            if (!self || !other || !self->isActiveAndEnabled()) continue;
            if (p.trigger) {
                forEachReceiver(*self, [&](Component& comp) {
                    Collider* o = side == 0 ? p.b.get() : p.a.get();
                    if (!o) return;
                    if (e.kind == EventKind::Enter)
                        comp.onTriggerEnter(*o);
                    else if (e.kind == EventKind::Stay)
                        comp.onTriggerStay(*o);
                    else
                        comp.onTriggerExit(*o);
                });
                continue;
            }
            Collision& col = scratchCollision;
            Rigidbody* otherRb = other->attachedRigidbody();
            col.collider = other;
            col.rigidbody = otherRb;
            col.gameObject = otherRb ? &otherRb->gameObject() : &other->gameObject();
            col.relativeVelocity = colliderVelocity(*other) - colliderVelocity(*self);
            col.contacts.clear();
            if (e.kind != EventKind::Exit)
                for (uint32_t k = 0; k < p.numPoints; ++k) {
                    const RawPoint& rp = points[p.firstPoint + k];
                    col.contacts.push_back(
                        {rp.point, side == 0 ? rp.normal : -rp.normal, rp.separation, self, other});
                }
            col.contactCount = int(col.contacts.size());
            forEachReceiver(*self, [&](Component& comp) {
                if (!(side == 0 ? p.b.get() : p.a.get())) return;  // the other side went meanwhile
                if (e.kind == EventKind::Enter)
                    comp.onContactEnter(col);
                else if (e.kind == EventKind::Stay)
                    comp.onContactStay(col);
                else
                    comp.onContactExit(col);
            });
        }
    }
    events.clear();
    previous.swap(current);
}

}  // namespace tb
