/*
 * Stores each pose relative to the parent and works out world values on demand by walking up the
 * parent chain, so a world read costs more the deeper the object sits. World setters convert into
 * the parent's space, write the local fields and then call touch(), which tells version readers
 * about the change. Parent and child links are kept in step by setParent().
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace tb {

void Transform::touch() {
    ++version_;
    for (GameObject* c : children_) c->transform().touch();
}

Transform* Transform::parentTransform() const { return parent_ ? &parent_->transform() : nullptr; }

// Applied right to left: scale, then rotation, then translation.
glm::mat4 Transform::localMatrix() const {
    return glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
           glm::scale(glm::mat4(1), localScale_);
}

glm::mat4 Transform::localToWorld() const {
    glm::mat4 m = localMatrix();
    for (GameObject* p = parent_; p; p = p->transform().parent_) m = p->transform().localMatrix() * m;
    return m;
}

vec3 Transform::position() const {
    return parent_ ? vec3(parent_->transform().localToWorld() * vec4(localPosition_, 1)) : localPosition_;
}

quat Transform::rotation() const {
    quat q = localRotation_;
    for (GameObject* p = parent_; p; p = p->transform().parent_) q = p->transform().localRotation_ * q;
    return q;
}

// A per-axis product that ignores rotations, so it is only approximate when a rotated object sits
// under a non-uniformly scaled parent.
vec3 Transform::lossyScale() const {
    vec3 s = localScale_;
    for (GameObject* p = parent_; p; p = p->transform().parent_) s *= p->transform().localScale_;
    return s;
}

void Transform::setPosition(vec3 world) {
    localPosition_ = parent_ ? vec3(parent_->transform().worldToLocal() * vec4(world, 1)) : world;
    touch();
}

void Transform::setRotation(quat world) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->transform().rotation()) * world : world);
    touch();
}

// Both conversions depend only on the parent, so a single touch() after the two writes is enough.
void Transform::setPositionAndRotation(vec3 p, quat q) {
    Transform* parent = parentTransform();
    localPosition_ = parent ? vec3(parent->worldToLocal() * vec4(p, 1)) : p;
    localRotation_ = glm::normalize(parent ? glm::inverse(parent->rotation()) * q : q);
    touch();
}

void Transform::lookAt(vec3 target, vec3 up) {
    vec3 dir = target - position();
    // The limit is on the squared length: a target within about 1e-6 units gives no usable
    // direction, and the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(lookRotation(glm::normalize(dir), up));
}

void Transform::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == &owner_) return;
    if (parent && parent->transform().isChildOf(owner_)) return;  // would make a cycle
    // World values and active state are read before the links change, as they depend on the old
    // parent.
    vec3 pos = position();
    quat rot = rotation();
    vec3 scale = lossyScale();
    bool wasActive = owner_.activeInHierarchy();
    if (parent_) std::erase(parent_->transform().children_, &owner_);
    parent_ = parent;
    if (parent_) parent_->transform().children_.push_back(&owner_);
    if (keepWorld) {
        setPosition(pos);
        setRotation(rot);
        vec3 ps = parent_ ? parent_->transform().lossyScale() : vec3(1);
        // World scale 6 under a parent scale of 2 gives 3, and under -2 gives -3. The floor avoids
        // dividing by zero; a parent axis of 0 yields 0.
        localScale_ = scale / glm::max(glm::abs(ps), vec3(1e-9f)) * glm::sign(ps);
    }
    // Needed even after the setters above: the scale was written since, and without keepWorld
    // nothing has bumped the version yet.
    touch();
    owner_.engine().structureChanged(owner_);
    owner_.propagateActive(wasActive);
}

// The walk starts at the owner itself, so an object counts as its own child here.
bool Transform::isChildOf(const GameObject& ancestor) const {
    for (GameObject* p = &owner_; p; p = p->transform().parent_)
        if (p == &ancestor) return true;
    return false;
}

GameObject* Transform::root() const {
    GameObject* g = &owner_;
    while (g->transform().parent_) g = g->transform().parent_;
    return g;
}

// "A/B" looks for A among the children, then B among A's. An empty path returns the owner. The
// first live match per level is final: a second A is not tried when the first has no B.
GameObject* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        GameObject* next = nullptr;
        for (GameObject* c : t->children_)
            if (!c->destroyed() && c->name == seg) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = &next->transform();
    }
    return &t->owner_;
}

}  // namespace tb
