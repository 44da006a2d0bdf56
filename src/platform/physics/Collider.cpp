/*
 * Computes world boxes for the collider shapes, passes colliders in and out of the physics world,
 * and registers their fields. Box and mesh bounds go through one helper that uses the object's
 * whole matrix, while sphere and capsule take position, rotation and lossy scale separately.
 * Bounds are worked out from the current transform on each call, so they can be ahead of what
 * queries see until the next sync.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace tb {

namespace {

// World box around a box in the object's local frame (scale and rotation applied).
Bounds orientedBounds(const Transform& t, vec3 localCenter, vec3 localHalf) {
    glm::mat4 m = t.localToWorld();
    Bounds b{vec3(m * vec4(localCenter, 1)), vec3(0)};
    glm::mat3 axes(m);
    // Each column is a local axis with scale included, so adding absolute half-axes gives the
    // enclosing box whatever the sign of the scale. A half size of (1, 1, 1) turned 45 degrees
    // about y gives about (1.41, 1, 1.41).
    for (int i = 0; i < 3; ++i) b.extents += glm::abs(axes[i] * localHalf[i]);
    return b;
}

float maxComponent(vec3 v) { return std::max({v.x, v.y, v.z}); }

}  // namespace

Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }

void Collider::onEnable() { engine().system<PhysicsWorld>().addCollider(*this); }

void Collider::onDisable() {
    // The lookup may find no world, in which case there is nothing to leave. Otherwise the record
    // is parked for reuse, and only onDestroy() frees it.
    if (auto* w = engine().findSystem<PhysicsWorld>()) w->removeCollider(*this);
}

void Collider::onDestroy() {
    if (auto* w = engine().findSystem<PhysicsWorld>()) w->dropCollider(*this);
}

void BoxCollider::fitToMesh(const Mesh& mesh) {
    Bounds b = mesh.bounds();
    center = b.center;
    size = b.size();
}

Bounds BoxCollider::bounds() const { return orientedBounds(transform(), center, glm::abs(size) * 0.5f); }

Bounds SphereCollider::bounds() const {
    const Transform& t = transform();
    // The largest axis wins, so the shape stays a sphere under uneven scale: radius 0.5 at scale
    // (1, -3, 2) gives 1.5.
    float r = std::abs(radius) * maxComponent(glm::abs(t.lossyScale()));
    return {t.transformPoint(center), vec3(r)};
}

void CapsuleCollider::worldSegment(vec3& a, vec3& b, float& worldRadius) const {
    const Transform& t = transform();
    vec3 s = glm::abs(t.lossyScale());
    // Keeps the indexing of s and dir below within x, y and z.
    int axis = std::clamp(direction, 0, 2);
    float radial = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    worldRadius = std::abs(radius) * radial;
    // The height includes both caps, so the radius comes off each half: height 2 and radius 0.5 at
    // unit scale leave 0.5. A height below the diameter gives 0, and a and b coincide as in a
    // sphere.
    float half = std::max(std::abs(height) * s[axis] * 0.5f - worldRadius, 0.0f);
    vec3 dir(0);
    dir[axis] = 1;
    vec3 c = t.transformPoint(center);
    vec3 along = t.rotation() * dir * half;
    a = c - along;
    b = c + along;
}

Bounds CapsuleCollider::bounds() const {
    vec3 a, b;
    float r;
    worldSegment(a, b, r);
    return {(a + b) * 0.5f, glm::abs(b - a) * 0.5f + vec3(r)};
}

std::shared_ptr<Mesh> MeshCollider::sharedMesh() const {
    auto* mf = gameObject().getComponent<MeshFilter>();
    return mf ? mf->mesh() : nullptr;
}

Bounds MeshCollider::bounds() const {
    auto mesh = sharedMesh();
    // Without vertices the result is a box of zero size at the object's position.
    if (!mesh || mesh->positions.empty()) return {transform().position(), vec3(0)};
    Bounds local = mesh->bounds();
    return orientedBounds(transform(), local.center, local.extents);
}

GameObject* RaycastHit::gameObject() const {
    // The body comes first, so a hit on a child collider reports the body's object.
    if (Rigidbody* rb = rigidbody.get()) return &rb->gameObject();
    Collider* c = collider.get();
    return c ? &c->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
    GameObject* go = gameObject();
    return go ? &go->transform() : nullptr;
}

// Needs gameObject to be set; there is no null result as in RaycastHit::transform().
Transform& Collision::transform() const { return gameObject->transform(); }

TB_REGISTER(Collider) {
    t.field("isTrigger", &Collider::isTrigger);
    t.property<bool>(
        "enabled", [](const Collider& c) { return c.enabled(); },
        [](Collider& c, bool e) { c.setEnabled(e); });
}

TB_REGISTER(BoxCollider) {
    t.base<Collider>();
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
}

TB_REGISTER(SphereCollider) {
    t.base<Collider>();
    t.field("center", &SphereCollider::center);
    t.field("radius", &SphereCollider::radius);
}

TB_REGISTER(CapsuleCollider) {
    t.base<Collider>();
    t.field("center", &CapsuleCollider::center);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}

TB_REGISTER(MeshCollider) {
    t.base<Collider>();
    t.field("convex", &MeshCollider::convex);
}

}  // namespace tb
