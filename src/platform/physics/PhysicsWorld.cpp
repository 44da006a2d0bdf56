#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/data/DataError.h"
#include "platform/data/DataFile.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/FileReadContext.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/SphereCollider.h"

namespace tb {

namespace {

// Manifold points closer than this count as touching; Bullet keeps points alive up to its
// breaking threshold (~2 cm), which would hold pairs past separation.
constexpr float kTouchDistance = 0.001f;
// Smallest positive mass of a dynamic body, kilograms (zero would make Bullet treat it as static).
constexpr float kMinMass = 1e-4f;

const ProxyInfo* infoOf(const btCollisionObject* o) {
    return o ? static_cast<const ProxyInfo*>(o->getUserPointer()) : nullptr;
}
const ProxyInfo* infoOf(const btBroadphaseProxy* p) {
    return p ? infoOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

bool isMoving(const ProxyInfo& i) {
    return i.role != ProxyRole::Static && !(i.role == ProxyRole::Trigger && !i.moverId);
}

class PairFilter : public btOverlapFilterCallback {
  public:
    explicit PairFilter(const PhysicsWorldImpl& w) : w_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ProxyInfo* a = infoOf(p0);
        const ProxyInfo* b = infoOf(p1);
        return a && b && w_.pairAllowed(*a, *b);
    }

  private:
    const PhysicsWorldImpl& w_;
};

btTransform makeTransform(vec3 p, quat q) { return btTransform(toBt(q), toBt(p)); }

vec3 absScale(const Transform& t) { return glm::abs(t.lossyScale()); }

// World pose of a collider's shape: the object's pose moved by the scaled local centre.
void colliderPose(const Collider& c, vec3& pos, quat& rot) {
    const Transform& t = c.transform();
    pos = t.position();
    rot = t.rotation();
    vec3 center{0};
    switch (c.shapeKind()) {
        case ColliderShape::Box:
            center = static_cast<const BoxCollider&>(c).center;
            break;
        case ColliderShape::Sphere:
            center = static_cast<const SphereCollider&>(c).center;
            break;
        case ColliderShape::Capsule:
            center = static_cast<const CapsuleCollider&>(c).center;
            break;
        case ColliderShape::Character:
            center = static_cast<const CharacterController&>(c).center;
            rot = quat(1, 0, 0, 0);  // always upright
            break;
        case ColliderShape::Mesh:
            break;
    }
    pos += t.rotation() * (center * t.lossyScale());
}

}  // namespace

// ---------------------------------------------------------------- construction

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o, Engine& e) : owner(o), engine(e) {
    layerMatrix.fill(0xffffffffu);
    filter = std::make_unique<PairFilter>(*this);
    world.getPairCache()->setOverlapFilterCallback(filter.get());
    world.setGravity(toBt(owner.gravity));
    appliedGravity = owner.gravity;
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    for (auto& cp : colliders)
        if (cp->inWorld && cp->object) world.removeCollisionObject(cp->object.get());
    for (auto& bp : bodies)
        if (bp->inWorld) world.removeRigidBody(bp->body.get());
    for (auto& cp : colliders) cp->collider->proxy_ = nullptr;
    for (auto& bp : bodies) bp->rb->proxy_ = nullptr;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<PhysicsWorldImpl>(*this, engine)) {
    impl_->loadDefaultSettings();
}

PhysicsWorld::~PhysicsWorld() = default;

// ---------------------------------------------------------------- settings

void PhysicsWorldImpl::setLayerBits(int a, int b, bool collide) {
    if (collide) {
        layerMatrix[size_t(a)] |= 1u << b;
        layerMatrix[size_t(b)] |= 1u << a;
    } else {
        layerMatrix[size_t(a)] &= ~(1u << b);
        layerMatrix[size_t(b)] &= ~(1u << a);
    }
}

void PhysicsWorldImpl::refilterAll() {
    // Cached broadphase pairs were filtered with the old matrix: re-add everything.
    for (auto& cp : colliders)
        if (cp->inWorld) {
            removeObject(*cp->object, false);
            addObject(*cp->object, false);
        }
    for (auto& bp : bodies)
        if (bp->inWorld) {
            removeObject(*bp->body, true);
            addObject(*bp->body, true);
        }
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    impl_->setLayerBits(a, b, collide);
    impl_->refilterAll();
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return impl_->layersCollide(a, b);
}

void PhysicsWorld::loadSettings(const std::string& file) {
    const json j = readDataFile(file);
    FileReadContext ctx(impl_->engine, file);
    if (!j.is_object()) ctx.fail("expected an object");
    vec3 g = gravity;
    std::vector<std::pair<int, int>> ignore;
    for (auto& [key, v] : j.items()) {
        ReadContext::Scope at(ctx, key);
        if (key == "gravity") {
            FieldIO<vec3>::read(g, v, ctx);
        } else if (key == "ignore") {
            if (!v.is_array()) ctx.fail("expected an array of layer pairs");
            for (size_t i = 0; i < v.size(); ++i) {
                ReadContext::Scope pair(ctx, i);
                if (!v[i].is_array() || v[i].size() != 2) ctx.fail("expected a pair of layers");
                int l[2];
                for (size_t k = 0; k < 2; ++k) {
                    ReadContext::Scope layer(ctx, k);
                    l[k] = detail::readInteger(v[i][k], ctx, 0, 31);
                }
                ignore.emplace_back(l[0], l[1]);
            }
        } else {
            ctx.fail("unknown setting");
        }
    }
    gravity = g;
    impl_->layerMatrix.fill(0xffffffffu);
    for (auto [a, b] : ignore) impl_->setLayerBits(a, b, false);
    impl_->refilterAll();
}

void PhysicsWorldImpl::loadDefaultSettings() {
    std::string root = dataLibrary(engine).root;
    if (root.empty() || root == settingsRoot) return;
    settingsRoot = root;
    std::filesystem::path p = std::filesystem::path(root) / "physics.json";
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return;
    // Bad settings are a data error like any other (the scene load fails with it), never defaults.
    owner.loadSettings(p.string());
    settingsLoaded = true;
}

void PhysicsWorld::sceneActivated() { impl_->loadDefaultSettings(); }

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }

void PhysicsWorld::syncTransforms() { impl_->sync(); }

void PhysicsWorld::objectActiveChanged(GameObject&, bool) { impl_->structureDirty = true; }

// ---------------------------------------------------------------- registration

void PhysicsWorld::addCollider(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::removeCollider(Collider& c) { impl_->removeCollider(c); }
void PhysicsWorld::addRigidbody(Rigidbody& rb) { impl_->addBody(rb); }
void PhysicsWorld::removeRigidbody(Rigidbody& rb) { impl_->removeBody(rb); }

ColliderProxy* PhysicsWorldImpl::addCollider(Collider& c) {
    if (c.proxy_) return c.proxy_;
    auto cp = std::make_unique<ColliderProxy>();
    cp->collider = &c;
    cp->serial = nextSerial++;
    c.proxy_ = cp.get();
    colliders.push_back(std::move(cp));
    structureDirty = true;
    return c.proxy_;
}

void PhysicsWorldImpl::removeCollider(Collider& c) {
    ColliderProxy* cp = c.proxy_;
    if (!cp) return;
    detach(*cp);
    c.proxy_ = nullptr;
    std::erase_if(colliders, [&](auto& p) { return p.get() == cp; });
    structureDirty = true;
}

BodyProxy* PhysicsWorldImpl::addBody(Rigidbody& rb) {
    if (rb.proxy_) return rb.proxy_;
    auto bp = std::make_unique<BodyProxy>();
    bp->world = this;
    bp->rb = &rb;
    bp->serial = nextSerial++;
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &bp->empty, btVector3(1, 1, 1));
    bp->body = std::make_unique<btRigidBody>(ci);
    bp->body->setActivationState(DISABLE_DEACTIVATION);
    bp->body->setUserPointer(&bp->info);
    bp->info.body = bp.get();
    bp->info.moverId = bp->serial;
    bp->body->setWorldTransform(makeTransform(rb.transform().position(), rb.transform().rotation()));
    bp->body->setInterpolationWorldTransform(bp->body->getWorldTransform());
    rb.proxy_ = bp.get();
    bodies.push_back(std::move(bp));
    structureDirty = true;
    return rb.proxy_;
}

void PhysicsWorldImpl::removeBody(Rigidbody& rb) {
    BodyProxy* bp = rb.proxy_;
    if (!bp) return;
    rb.velocity_ = toGlm(bp->body->getLinearVelocity());
    rb.angularVelocity_ = toGlm(bp->body->getAngularVelocity());
    if (bp->inWorld) removeObject(*bp->body, true);
    for (ColliderProxy* cp : bp->children) {
        cp->body = nullptr;
        cp->childIndex = -1;
    }
    while (bp->compound.getNumChildShapes() > 0)
        bp->compound.removeChildShapeByIndex(bp->compound.getNumChildShapes() - 1);
    rb.proxy_ = nullptr;
    std::erase_if(bodies, [&](auto& p) { return p.get() == bp; });
    structureDirty = true;
}

void PhysicsWorldImpl::addObject(btCollisionObject& o, bool body) {
    // Filtering is done by PairFilter and the query callbacks; Bullet's own group test must pass.
    if (body)
        world.addRigidBody(static_cast<btRigidBody*>(&o), btBroadphaseProxy::DefaultFilter,
                           btBroadphaseProxy::AllFilter);
    else
        world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorldImpl::removeObject(btCollisionObject& o, bool body) {
    if (body)
        world.removeRigidBody(static_cast<btRigidBody*>(&o));
    else
        world.removeCollisionObject(&o);
}

bool PhysicsWorldImpl::pairAllowed(const ProxyInfo& a, const ProxyInfo& b) const {
    if (a.moverId && a.moverId == b.moverId) return false;  // parts of one body or character
    if (!layersCollide(a.layer, b.layer)) return false;
    if (!isMoving(a) && !isMoving(b)) return false;
    if (a.role != ProxyRole::Trigger && b.role != ProxyRole::Trigger)
        return a.role == ProxyRole::Dynamic || b.role == ProxyRole::Dynamic;
    return true;
}

ColliderProxy* PhysicsWorldImpl::resolve(const btCollisionObject* o, int childIndex) const {
    const ProxyInfo* i = infoOf(o);
    if (!i) return nullptr;
    if (i->collider) return i->collider;
    if (i->body && i->body->direct && !i->body->children.empty()) return i->body->children[0];
    if (i->body && childIndex >= 0 && size_t(childIndex) < i->body->children.size())
        return i->body->children[size_t(childIndex)];
    return nullptr;
}

// ---------------------------------------------------------------- shapes

namespace {

ShapeKey keyOf(const Collider& c, bool onBody) {
    ShapeKey k;
    k.kind = c.shapeKind();
    k.scale = absScale(c.transform());
    switch (k.kind) {
        case ColliderShape::Box: {
            auto& b = static_cast<const BoxCollider&>(c);
            k.center = b.center;
            k.dims = b.size;
            break;
        }
        case ColliderShape::Sphere: {
            auto& s = static_cast<const SphereCollider&>(c);
            k.center = s.center;
            k.dims = vec3(s.radius, 0, 0);
            break;
        }
        case ColliderShape::Capsule: {
            auto& s = static_cast<const CapsuleCollider&>(c);
            k.center = s.center;
            k.dims = vec3(s.radius, s.height, 0);
            k.direction = std::clamp(s.direction, 0, 2);
            break;
        }
        case ColliderShape::Character: {
            auto& s = static_cast<const CharacterController&>(c);
            k.center = s.center;
            k.dims = vec3(s.radius, s.height, 0);
            break;
        }
        case ColliderShape::Mesh: {
            auto& m = static_cast<const MeshCollider&>(c);
            auto mesh = m.sharedMesh();
            k.mesh = mesh.get();
            k.hull = m.convex || onBody;
            break;
        }
    }
    return k;
}

}  // namespace

void PhysicsWorldImpl::buildShape(ColliderProxy& cp, const ShapeKey& k) {
    cp.shape.reset();
    cp.triangles.reset();
    cp.key = k;
    cp.built = true;
    vec3 s = k.scale;
    switch (k.kind) {
        case ColliderShape::Box: {
            vec3 half = glm::max(glm::abs(k.dims) * s * 0.5f, vec3(1e-4f));
            cp.shape = std::make_unique<btBoxShape>(toBt(half));
            break;
        }
        case ColliderShape::Sphere:
            cp.shape = std::make_unique<btSphereShape>(
                std::max(std::abs(k.dims.x) * std::max({s.x, s.y, s.z}), 1e-4f));
            break;
        case ColliderShape::Capsule:
        case ColliderShape::Character: {
            int axis = k.kind == ColliderShape::Character ? 1 : k.direction;
            float radialScale = axis == 0   ? std::max(s.y, s.z)
                                : axis == 1 ? std::max(s.x, s.z)
                                            : std::max(s.x, s.y);
            float r = std::max(std::abs(k.dims.x) * radialScale, 1e-4f);
            float h = std::abs(k.dims.y) * s[axis];
            float cyl = std::max(h - 2 * r, 0.0f);
            if (axis == 0)
                cp.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                cp.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                cp.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ColliderShape::Mesh: {
            auto mesh = static_cast<MeshCollider*>(cp.collider)->sharedMesh();
            if (!mesh || mesh->positions.empty()) break;
            if (k.hull) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const vec3& p : mesh->positions) hull->addPoint(toBt(p * s), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                cp.shape = std::move(hull);
                break;
            }
            auto tris = std::make_unique<btTriangleMesh>();
            size_t n = mesh->positions.size();
            for (auto& sub : mesh->submeshes)
                for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                    if (sub[i] >= n || sub[i + 1] >= n || sub[i + 2] >= n) continue;  // damaged index
                    tris->addTriangle(toBt(mesh->positions[sub[i]] * s),
                                      toBt(mesh->positions[sub[i + 1]] * s),
                                      toBt(mesh->positions[sub[i + 2]] * s), true);
                }
            if (tris->getNumTriangles() == 0) break;
            cp.shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
            cp.triangles = std::move(tris);
            break;
        }
    }
}

void PhysicsWorldImpl::detach(ColliderProxy& cp) {
    if (cp.body) {
        BodyProxy* bp = cp.body;
        std::erase(bp->children, &cp);
        cp.body = nullptr;
        cp.childIndex = -1;
        rebuildCompound(*bp);
    }
    if (cp.inWorld) {
        removeObject(*cp.object, false);
        cp.inWorld = false;
    }
}

void PhysicsWorldImpl::rebuildCompound(BodyProxy& bp) {
    while (bp.compound.getNumChildShapes() > 0)
        bp.compound.removeChildShapeByIndex(bp.compound.getNumChildShapes() - 1);
    std::erase_if(bp.children, [](ColliderProxy* c) { return !c->shape; });
    for (size_t i = 0; i < bp.children.size(); ++i) {
        bp.compound.addChildShape(bp.children[i]->localPose, bp.children[i]->shape.get());
        bp.children[i]->childIndex = int(i);
    }
    // A lone centred child is used as it is: Bullet sweeps (continuous detection) only convex shapes.
    bp.direct = bp.children.size() == 1 && bp.children[0]->localPose == btTransform::getIdentity() &&
                bp.children[0]->shape->isConvex();
    btCollisionShape* shape = bp.children.empty() ? static_cast<btCollisionShape*>(&bp.empty)
                              : bp.direct         ? bp.children[0]->shape.get()
                                                  : static_cast<btCollisionShape*>(&bp.compound);
    bool wasIn = bp.inWorld;
    if (wasIn) removeObject(*bp.body, true);
    bp.body->setCollisionShape(shape);
    updateMass(bp);
    applyCcd(bp);
    if (wasIn) {
        addObject(*bp.body, true);
        bp.gravity = vec3(NAN);  // adding resets the body's gravity
    }
}

void PhysicsWorldImpl::applyCcd(BodyProxy& bp) {
    float r = 0;
    if (bp.ccd != CollisionDetectionMode::Discrete && !bp.children.empty()) {
        btVector3 lo, hi;
        bp.body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        r = std::max(std::min({half.x(), half.y(), half.z()}), 1e-3f);
    }
    // Sweeps start once a step moves the body further than its smallest half size.
    bp.body->setCcdMotionThreshold(r);
    bp.body->setCcdSweptSphereRadius(r * 0.9f);
}

void PhysicsWorldImpl::updateMass(BodyProxy& bp) {
    btRigidBody& b = *bp.body;
    if (bp.kinematic) {
        b.setMassProps(0, btVector3(0, 0, 0));
    } else {
        float m = std::max(bp.rb->mass, kMinMass);
        btVector3 inertia(0, 0, 0);
        if (bp.children.empty())
            inertia = btVector3(1, 1, 1) * (0.4f * m * 0.25f);  // a 0.5 m sphere
        else
            bp.body->getCollisionShape()->calculateLocalInertia(m, inertia);
        b.setMassProps(m, inertia);
    }
    b.updateInertiaTensor();
    bp.mass = bp.rb->mass;
}

// ---------------------------------------------------------------- syncing

void PhysicsWorldImpl::sync() {
    structureDirty = false;
    for (auto& bp : bodies) syncBody(*bp);
    for (size_t i = 0; i < colliders.size(); ++i) syncCollider(*colliders[i]);
    // Compound child poses follow child objects that moved relative to their body.
    for (auto& bp : bodies) {
        bool changed = false;
        vec3 bpos = bp->rb->transform().position();
        quat brot = bp->rb->transform().rotation();
        quat inv = glm::inverse(brot);
        for (ColliderProxy* cp : bp->children) {
            vec3 p;
            quat q;
            colliderPose(*cp->collider, p, q);
            btTransform local = makeTransform(inv * (p - bpos), inv * q);
            if (!(local == cp->localPose)) {
                cp->localPose = local;
                bp->compound.updateChildTransform(cp->childIndex, local, false);
                changed = true;
            }
        }
        if (changed && bp->direct) {
            rebuildCompound(*bp);
        } else if (changed) {
            bp->compound.recalculateLocalAabb();
            updateMass(*bp);
        }
    }
    if (appliedGravity != owner.gravity) {
        world.setGravity(toBt(owner.gravity));
        appliedGravity = owner.gravity;
        for (auto& bp : bodies) bp->gravity = vec3(NAN);
    }
    for (auto& bp : bodies) {
        vec3 g = bp->useGravity ? owner.gravity : vec3(0);
        if (g != bp->gravity) {
            bp->body->setGravity(toBt(g));
            bp->gravity = g;
        }
    }
}

void PhysicsWorldImpl::syncBody(BodyProxy& bp) {
    Rigidbody& rb = *bp.rb;
    btRigidBody& b = *bp.body;
    ProxyRole role = rb.isKinematic ? ProxyRole::Kinematic : ProxyRole::Dynamic;
    bool switchKind = !bp.settingsApplied || rb.isKinematic != bp.kinematic;
    if (switchKind) {
        // Bullet needs a removal and re-add to change between kinematic and dynamic.
        bool wasIn = bp.inWorld;
        if (wasIn) removeObject(b, true);
        bp.kinematic = rb.isKinematic;
        bp.info.role = role;
        int flags = b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (bp.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.setCollisionFlags(flags);
        updateMass(bp);
        if (bp.kinematic) {
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            b.setLinearVelocity(toBt(rb.velocity_));
            b.setAngularVelocity(toBt(rb.angularVelocity_));
        }
        b.setWorldTransform(makeTransform(rb.transform().position(), rb.transform().rotation()));
        b.setInterpolationWorldTransform(b.getWorldTransform());
        bp.lastPos = rb.transform().position();
        bp.lastRot = rb.transform().rotation();
        bp.info.layer = rb.gameObject().layer();
        addObject(b, true);
        bp.inWorld = true;
        bp.gravity = vec3(NAN);
        bp.settingsApplied = true;
    }
    if (rb.mass != bp.mass) updateMass(bp);
    if (rb.drag != bp.drag || rb.angularDrag != bp.angularDrag) {
        // Per-step drag v *= 1 / (1 + drag * dt) as Bullet's per-second damping factor.
        auto damping = [](float d) {
            float dt = Time::fixedDeltaTime;
            return std::clamp(1.0f - std::pow(1.0f / (1.0f + std::max(d, 0.0f) * dt), 1.0f / dt), 0.0f, 1.0f);
        };
        b.setDamping(damping(rb.drag), damping(rb.angularDrag));
        bp.drag = rb.drag;
        bp.angularDrag = rb.angularDrag;
    }
    if (rb.useGravity != bp.useGravity) {
        bp.useGravity = rb.useGravity;
        int flags = b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
        if (!bp.useGravity) flags |= BT_DISABLE_WORLD_GRAVITY;
        b.setFlags(flags);
        bp.gravity = vec3(NAN);
    }
    if (rb.constraints != bp.constraints || switchKind) {
        auto freeAxis = [&](RigidbodyConstraints f) { return hasAny(rb.constraints, f) ? 0.0f : 1.0f; };
        b.setLinearFactor(btVector3(freeAxis(RigidbodyConstraints::FreezePositionX),
                                    freeAxis(RigidbodyConstraints::FreezePositionY),
                                    freeAxis(RigidbodyConstraints::FreezePositionZ)));
        b.setAngularFactor(btVector3(freeAxis(RigidbodyConstraints::FreezeRotationX),
                                     freeAxis(RigidbodyConstraints::FreezeRotationY),
                                     freeAxis(RigidbodyConstraints::FreezeRotationZ)));
        bp.constraints = rb.constraints;
    }
    if (rb.collisionDetectionMode != bp.ccd || switchKind) {
        bp.ccd = rb.collisionDetectionMode;
        applyCcd(bp);
    }
    if (rb.gameObject().layer() != bp.info.layer) {
        // Broadphase pairs were filtered with the old layer.
        bp.info.layer = rb.gameObject().layer();
        removeObject(b, true);
        addObject(b, true);
        bp.gravity = vec3(NAN);
    }
    // Poses: kinematic bodies follow their transform; dynamic ones only when code moved them.
    vec3 pos = rb.transform().position();
    quat rot = rb.transform().rotation();
    if (pos != bp.lastPos || rot != bp.lastRot) {
        b.setWorldTransform(makeTransform(pos, rot));
        if (!bp.kinematic) b.setInterpolationWorldTransform(b.getWorldTransform());
        bp.lastPos = pos;
        bp.lastRot = rot;
    }
}

void PhysicsWorldImpl::syncCollider(ColliderProxy& cp) {
    Collider& c = *cp.collider;
    Rigidbody* rb = c.attachedRigidbody();
    BodyProxy* bp = rb ? rb->proxy_ : nullptr;
    bool character = c.shapeKind() == ColliderShape::Character;
    bool child = bp && !c.isTrigger && !character;
    ShapeKey k = keyOf(c, child);
    if (!cp.built || !(k == cp.key)) {
        detach(cp);
        if (cp.object) cp.object->setCollisionShape(nullptr);
        buildShape(cp, k);
    }
    ProxyInfo info;
    info.layer = c.gameObject().layer();
    info.collider = &cp;
    info.role = character ? ProxyRole::Character : c.isTrigger ? ProxyRole::Trigger : ProxyRole::Static;
    if (character) {
        info.moverId = cp.serial;
    } else if (bp) {
        info.moverId = bp->serial;
    } else if (auto* cc = c.gameObject().getComponentInParent<CharacterController>(); cc && cc->proxy_) {
        info.moverId = cc->proxy_->serial;
    }

    if (child) {
        if (cp.inWorld) {
            removeObject(*cp.object, false);
            cp.inWorld = false;
        }
        cp.info = info;
        if (cp.body != bp && cp.shape) {
            if (cp.body) detach(cp);
            vec3 p;
            quat q;
            colliderPose(c, p, q);
            quat inv = glm::inverse(rb->transform().rotation());
            cp.localPose = makeTransform(inv * (p - rb->transform().position()), inv * q);
            bp->children.push_back(&cp);
            cp.body = bp;
            rebuildCompound(*bp);
        }
        return;
    }
    if (cp.body) detach(cp);
    if (!cp.shape) {
        cp.info = info;
        return;
    }
    if (!cp.object) {
        cp.object = std::make_unique<btCollisionObject>();
        cp.object->setActivationState(DISABLE_DEACTIVATION);
        cp.object->setUserPointer(&cp.info);
    }
    bool refilter = info.role != cp.info.role || info.layer != cp.info.layer ||
                    info.moverId != cp.info.moverId || cp.object->getCollisionShape() != cp.shape.get();
    if (refilter && cp.inWorld) {
        removeObject(*cp.object, false);
        cp.inWorld = false;
    }
    cp.info = info;
    if (cp.object->getCollisionShape() != cp.shape.get()) cp.object->setCollisionShape(cp.shape.get());
    int flags = 0;
    bool moving = info.moverId != 0;
    if (info.role == ProxyRole::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    cp.object->setCollisionFlags(flags);
    vec3 p;
    quat q;
    colliderPose(c, p, q);
    if (p != cp.lastPos || q != cp.lastRot) {
        cp.object->setWorldTransform(makeTransform(p, q));
        cp.object->setInterpolationWorldTransform(cp.object->getWorldTransform());
        cp.lastPos = p;
        cp.lastRot = q;
        if (cp.inWorld) world.updateSingleAabb(cp.object.get());
    }
    if (!cp.inWorld) {
        addObject(*cp.object, false);
        cp.inWorld = true;
    }
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::physicsTick(float dt) { impl_->step(dt); }

void PhysicsWorldImpl::step(float dt) {
    sync();
    world.stepSimulation(dt, 0, dt);  // exactly one internal step of dt
    ++steps;
    writeBack();
    collectPairs();
    deliver();
}

void PhysicsWorldImpl::writeBack() {
    for (auto& bp : bodies) {
        btRigidBody& b = *bp->body;
        if (!bp->inWorld) continue;
        Rigidbody& rb = *bp->rb;
        rb.velocity_ = toGlm(b.getLinearVelocity());
        rb.angularVelocity_ = toGlm(b.getAngularVelocity());
        if (bp->kinematic) continue;
        const btTransform& t = b.getWorldTransform();
        Transform& tr = rb.transform();
        tr.setPosition(toGlm(t.getOrigin()));
        tr.setRotation(toGlm(t.getRotation()));
        bp->lastPos = tr.position();
        bp->lastRot = tr.rotation();
    }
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

// ---------------------------------------------------------------- queries

namespace {

// Whether a query with this mask may see the collision object at all (children are checked
// one by one when hit).
bool queryMaySee(const btBroadphaseProxy* proxy, LayerMask mask) {
    const ProxyInfo* i = infoOf(proxy);
    if (!i) return false;
    if (i->body) return true;
    return i->role != ProxyRole::Trigger && mask.contains(i->layer) && i->collider &&
           !i->collider->collider->isTrigger;
}

bool querySees(const ColliderProxy* cp, LayerMask mask) {
    return cp && !cp->collider->isTrigger && mask.contains(cp->info.layer);
}

RaycastHit makeHit(ColliderProxy* cp, vec3 point, vec3 normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.collider = cp->collider;
    h.rigidbody = cp->collider->attachedRigidbody();
    return h;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const PhysicsWorldImpl& w, const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestRayResultCallback(from, to), w(w), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return queryMaySee(proxy, mask) && !(ignoreMover && infoOf(proxy)->moverId == ignoreMover);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* cp = w.resolve(r.m_collisionObject, child);
        if (!querySees(cp, mask)) return m_closestHitFraction;
        hit = cp;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorldImpl& w;
    LayerMask mask;
    uint64_t ignoreMover = 0;
    ColliderProxy* hit = nullptr;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const PhysicsWorldImpl& w, const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestConvexResultCallback(from, to), w(w), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!queryMaySee(proxy, mask)) return false;
        const ProxyInfo* i = infoOf(proxy);
        return !(ignoreMover && i->moverId == ignoreMover) &&
               !(requireLayerCollide >= 0 && !w.layersCollide(requireLayerCollide, i->layer));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* cp = w.resolve(r.m_hitCollisionObject, child);
        if (!querySees(cp, mask) || r.m_hitFraction <= 0) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0)
            return m_closestHitFraction;  // leaving the surface
        hit = cp;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorldImpl& w;
    LayerMask mask;
    uint64_t ignoreMover = 0;
    int requireLayerCollide = -1;
    ColliderProxy* hit = nullptr;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorldImpl& w, const btCollisionObject& probe, LayerMask m)
        : w(w), probe(probe), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return queryMaySee(proxy, mask); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        bool probeFirst = w0->getCollisionObject() == &probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderProxy* c = w.resolve(other, probeFirst ? index1 : index0);
        if (cp.getDistance() <= 0 && querySees(c, mask)) found = c;
        return 0;
    }
    const PhysicsWorldImpl& w;
    const btCollisionObject& probe;
    LayerMask mask;
    ColliderProxy* found = nullptr;
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(vec3 origin, vec3 direction, float maxDistance,
                                                LayerMask mask) const {
    impl_->ensureBuilt();
    vec3 dir = normalizedOrZero(direction);
    if (dir == vec3(0) || !(maxDistance > 0)) return std::nullopt;
    maxDistance = std::min(maxDistance, 1e6f);  // an infinite ray overflows the broadphase
    btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
    RayCallback cb(*impl_, from, to, mask);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hit) return std::nullopt;
    return makeHit(cb.hit, toGlm(cb.m_hitPointWorld), glm::normalize(toGlm(cb.m_hitNormalWorld)),
                   cb.m_closestHitFraction * maxDistance);
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(vec3 origin, float radius, vec3 direction,
                                                   float maxDistance, LayerMask mask) const {
    impl_->ensureBuilt();
    vec3 dir = normalizedOrZero(direction);
    if (dir == vec3(0) || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
    maxDistance = std::min(maxDistance, 1e6f);
    btSphereShape sphere(radius);
    btTransform from = makeTransform(origin, quat(1, 0, 0, 0)),
                to = makeTransform(origin + dir * maxDistance, quat(1, 0, 0, 0));
    SweepCallback cb(*impl_, from.getOrigin(), to.getOrigin(), mask);
    impl_->world.convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.hasHit() || !cb.hit) return std::nullopt;
    return makeHit(cb.hit, toGlm(cb.m_hitPointWorld), glm::normalize(toGlm(cb.m_hitNormalWorld)),
                   cb.m_closestHitFraction * maxDistance);
}

int PhysicsWorld::overlapSphere(vec3 centre, float radius, LayerMask mask,
                                std::vector<Collider*>& out) const {
    out.clear();
    impl_->ensureBuilt();
    if (!(radius > 0)) return 0;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(makeTransform(centre, quat(1, 0, 0, 0)));
    btVector3 lo = toBt(centre - vec3(radius)), hi = toBt(centre + vec3(radius));
    auto consider = [&](ColliderProxy* cp) {
        if (std::find(out.begin(), out.end(), cp->collider) == out.end()) out.push_back(cp->collider);
    };
    // Walks the world's objects: the broadphase's own box query allocates a stack per call.
    const btCollisionObjectArray& objs = impl_->world.getCollisionObjectArray();
    for (int i = 0; i < objs.size(); ++i) {
        btCollisionObject* o = objs[i];
        btBroadphaseProxy* bpx = o->getBroadphaseHandle();
        if (!bpx || !queryMaySee(bpx, mask) || !TestAabbAgainstAabb2(lo, hi, bpx->m_aabbMin, bpx->m_aabbMax))
            continue;
        const ProxyInfo* info = infoOf(o);
        if (info->body) {
            // Each child of a compound is its own collider: test them one at a time.
            for (ColliderProxy* cp : info->body->children) {
                if (!querySees(cp, mask)) continue;
                OverlapCallback cb(*impl_, probe, mask);
                btCollisionObject part;
                part.setCollisionShape(cp->shape.get());
                part.setWorldTransform(o->getWorldTransform() * cp->localPose);
                part.setUserPointer(&cp->info);
                impl_->world.contactPairTest(&probe, &part, cb);
                if (cb.found) consider(cp);
            }
            continue;
        }
        OverlapCallback cb(*impl_, probe, mask);
        impl_->world.contactPairTest(&probe, o, cb);
        if (cb.found) consider(cb.found);
    }
    return int(out.size());
}

// ---------------------------------------------------------------- character capsule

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
                       cc.gameObject().layer()};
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
