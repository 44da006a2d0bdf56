// The physics step, and trigger and contact notifications: touching pairs are collected from
// Bullet's manifolds after the step and delivered with every reference re-checked. Only pairs
// with a component on either side that takes the call are followed.
#include <algorithm>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

namespace {

// Manifold points closer than this count as touching; Bullet keeps points alive up to its
// breaking threshold (~2 cm), which would hold pairs past separation.
constexpr float kTouchDistance = 0.001f;

constexpr uint32_t kTriggerHooks = kHookTriggerEnter | kHookTriggerStay | kHookTriggerExit;
constexpr uint32_t kContactHooks = kHookContactEnter | kHookContactStay | kHookContactExit;

// The notification hooks a component's type overrides, from its registration. Keyed by the
// type's identity, which hashes as a pointer (a type met through two libraries is two keys).
uint32_t hooksOf(const Component& c) {
    static std::unordered_map<const std::type_info*, uint32_t> known;
    auto [it, added] = known.try_emplace(&typeid(c), 0u);
    if (added) {
        const TypeDesc* d = Registry::get().typeOf(c);
        it->second = d ? d->hooks : uint32_t(kAllHooks);
    }
    return it->second;
}

uint32_t hooksOn(const GameObject& go) {
    uint32_t h = 0;
    for (auto& comp : go.components()) h |= hooksOf(*comp);
    return h;
}

}  // namespace

uint32_t PhysicsWorldImpl::listenerHooks(ColliderProxy& cp) {
    if (!cp.hooksKnown) {
        refreshOwners(cp);
        GameObject& go = cp.collider->gameObject();
        cp.hooks = hooksOn(go);
        if (cp.bodyObject && cp.bodyObject != &go) cp.hooks |= hooksOn(*cp.bodyObject);
        cp.hooksKnown = true;
        setListens(cp, (cp.hooks & (kTriggerHooks | kContactHooks)) != 0);
    }
    return cp.hooks;
}

void PhysicsWorldImpl::setListens(ColliderProxy& cp, bool listens) {
    if (cp.listens == listens) return;
    cp.listens = listens;
    listeners += listens ? 1 : -1;
}

uint32_t PhysicsWorldImpl::objectHooks(const btCollisionObject& o, uint64_t stamp) {
    // Kept on the object itself, so skipping a manifold nobody listens to reads nothing else.
    if (o.getUserIndex2() == int(uint32_t(stamp))) return uint32_t(o.getUserIndex());
    const ProxyInfo* i = infoOf(&o);
    uint32_t h = 0;
    btCollisionObject* own = nullptr;
    if (i && i->collider) {
        h = listenerHooks(*i->collider);
        own = i->collider->object.get();
    } else if (i && i->body) {
        for (ColliderProxy* cp : i->body->children) h |= listenerHooks(*cp);
        own = &*i->body->body;
    }
    if (own) {
        own->setUserIndex(int(h));
        own->setUserIndex2(int(uint32_t(stamp)));
    }
    return h;
}

namespace {

void quietTriggerNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                              const btDispatcherInfo& info) {
    // A fresh pair (no algorithm yet) takes its first pass, which makes its manifold.
    if (pair.m_algorithm && static_cast<QuietTriggerDispatcher&>(dispatcher).world.unheardTrigger(pair))
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

QuietTriggerDispatcher::QuietTriggerDispatcher(btCollisionConfiguration* config, PhysicsWorldImpl& w)
    : btCollisionDispatcher(config), world(w) {
    setNearCallback(quietTriggerNearCallback);
}

bool PhysicsWorldImpl::unheardTrigger(btBroadphasePair& pair) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (o0->hasContactResponse() && o1->hasContactResponse()) return false;
    if (!o0->getCollisionShape()->isConvex() || !o1->getCollisionShape()->isConvex()) return false;
    // The test collectPairs makes of the manifold after the step (hooks are known since the sync
    // before it). Points kept from an earlier pass are refreshed against the current poses by the
    // pass that takes the pair up again, as any kept point is, before collectPairs reads them.
    return !((objectHooks(*o0, epoch) | objectHooks(*o1, epoch)) & kTriggerHooks);
}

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
    events.clear();
    if (listeners == 0 && previous.empty()) return;  // nobody to tell, nothing to end
    // Whether a component on either side takes trigger or contact calls, as the pair is.
    const uint64_t stamp = epoch;
    auto followed = [&](ColliderProxy& a, ColliderProxy& b) {
        uint32_t wanted = a.trigger || b.trigger ? kTriggerHooks : kContactHooks;
        return ((listenerHooks(a) | listenerHooks(b)) & wanted) != 0;
    };
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        // A manifold's bodies and point count lie just before its public companion ids, past
        // its points: the line or two there are asked for a few manifolds ahead.
        if (i + int(kPrefetchDistance) < n) {
            const btPersistentManifold* next =
                dispatcher.getManifoldByIndexInternal(i + int(kPrefetchDistance));
            const char* ids = reinterpret_cast<const char*>(&next->m_companionIdA);
            __builtin_prefetch(ids - 2 * sizeof(void*) - 3 * sizeof(int));
            __builtin_prefetch(ids);
        }
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
        if (!((objectHooks(*o0, stamp) | objectHooks(*o1, stamp)) &
              (trigger ? kTriggerHooks : kContactHooks)))
            continue;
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
                if (!followed(*a, *b)) continue;
                current.push_back({});
                pair = &current.back();
                pair->lo = a->serial;
                pair->hi = b->serial;
                pair->pa = a;
                pair->pb = b;
                pair->trigger = a->trigger || b->trigger;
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

    // References are taken when a pair starts and carried along while it lasts.
    size_t i = 0, j = 0;
    while (i < current.size() || j < previous.size()) {
        if (j == previous.size() || (i < current.size() && current[i] < previous[j])) {
            current[i].a = current[i].pa->collider;
            current[i].b = current[i].pb->collider;
            events.push_back({EventKind::Enter, &current[i++]});
        } else if (i == current.size() || previous[j] < current[i]) {
            events.push_back({EventKind::Exit, &previous[j++]});
        } else {
            current[i].a = std::move(previous[j].a);
            current[i].b = std::move(previous[j].b);
            events.push_back({EventKind::Stay, &current[i++]});
            ++j;
        }
    }
}

namespace {

vec3 colliderVelocity(Collider& c, Rigidbody* attached) {
    if (attached) return attached->velocity();
    if (c.shapeKind() == ColliderShape::Character) return static_cast<CharacterController&>(c).velocity();
    return vec3(0);
}

// Calls f on every live component that takes `hook`, on the collider's object and, when the
// collider sits on a child of its rigid body, on the body's object. Components are kept alive
// across each call.
template <class F>
void forEachReceiver(Collider& c, Rigidbody* attached, uint32_t hook, F&& f) {
    GameObject* objs[2] = {&c.gameObject(), nullptr};
    if (attached && &attached->gameObject() != objs[0]) objs[1] = &attached->gameObject();
    Ref<GameObject> refs[2] = {objs[0], objs[1]};
    for (auto& r : refs) {
        GameObject* go = r.get();
        if (!go) continue;
        for (size_t k = 0; k < go->components().size(); ++k) {
            if (!(hooksOf(*go->components()[k]) & hook)) continue;
            std::shared_ptr<Component> comp = go->components()[k];
            if (comp->destroyed() || !comp->isActiveAndEnabled()) continue;
            f(*comp);
            if (!r.get()) break;  // destroyed by the handler
        }
    }
}

}  // namespace

void PhysicsWorldImpl::deliver() {
    delivering = true;
    // A side's rigid body, through its record while the record still holds the collider (kept
    // up to date whatever the handlers so far changed), else looked up.
    auto attachedOf = [&](ColliderProxy* cp, Collider& c) {
        if (!cp || cp->collider != &c) return c.attachedRigidbody();
        refreshOwners(*cp);
        return cp->attached;
    };
    for (const Event& e : events) {
        const Pair& p = *e.pair;
        uint32_t hook = p.trigger ? (e.kind == EventKind::Enter  ? kHookTriggerEnter
                                     : e.kind == EventKind::Stay ? kHookTriggerStay
                                                                 : kHookTriggerExit)
                                  : (e.kind == EventKind::Enter  ? kHookContactEnter
                                     : e.kind == EventKind::Stay ? kHookContactStay
                                                                 : kHookContactExit);
        for (int side = 0; side < 2; ++side) {
            // Proxies of this step's pairs outlive the delivery; a side none of whose components
            // takes the call is passed over. Exits may name proxies gone since the last step.
            ColliderProxy* sp = e.kind == EventKind::Exit ? nullptr : side == 0 ? p.pa : p.pb;
            ColliderProxy* op = e.kind == EventKind::Exit ? nullptr : side == 0 ? p.pb : p.pa;
            if (sp && sp->collider && !(listenerHooks(*sp) & hook)) continue;
            Collider* self = side == 0 ? p.a.get() : p.b.get();
            Collider* other = side == 0 ? p.b.get() : p.a.get();
            if (!self || !other || !self->isActiveAndEnabled()) continue;
            if (p.trigger) {
                forEachReceiver(*self, attachedOf(sp, *self), hook, [&](Component& comp) {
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
            Rigidbody* otherRb = attachedOf(op, *other);
            Rigidbody* selfRb = attachedOf(sp, *self);
            col.collider = other;
            col.rigidbody = otherRb;
            col.gameObject = otherRb ? &otherRb->gameObject() : &other->gameObject();
            col.relativeVelocity = colliderVelocity(*other, otherRb) - colliderVelocity(*self, selfRb);
            col.contacts.clear();
            if (e.kind != EventKind::Exit)
                for (uint32_t k = 0; k < p.numPoints; ++k) {
                    const RawPoint& rp = points[p.firstPoint + k];
                    col.contacts.push_back(
                        {rp.point, side == 0 ? rp.normal : -rp.normal, rp.separation, self, other});
                }
            col.contactCount = int(col.contacts.size());
            forEachReceiver(*self, selfRb, hook, [&](Component& comp) {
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
    delivering = false;
    retired.clear();
}

}  // namespace tb
