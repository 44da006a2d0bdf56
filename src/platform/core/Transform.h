#pragma once
// Position, rotation and scale of a GameObject, local to its parent, and the hierarchy itself.
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace tb {

class GameObject;

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    vec3 localPosition() const { return localPosition_; }
    quat localRotation() const { return localRotation_; }
    vec3 localScale() const { return localScale_; }
    vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalPosition(vec3 p) {
        localPosition_ = p;
        touch();
    }
    void setLocalRotation(quat q) {
        localRotation_ = glm::normalize(q);
        touch();
    }
    void setLocalScale(vec3 s) {
        localScale_ = s;
        touch();
    }
    void setLocalEulerAngles(vec3 deg) { setLocalRotation(eulerToQuat(deg)); }

    vec3 position() const;
    quat rotation() const;
    vec3 eulerAngles() const { return quatToEuler(rotation()); }
    vec3 lossyScale() const;
    void setPosition(vec3 world);
    void setRotation(quat world);
    void setEulerAngles(vec3 deg) { setRotation(eulerToQuat(deg)); }
    // Both world values at once: one change of version for the object and its descendants.
    void setPositionAndRotation(vec3 p, quat q);

    vec3 forward() const { return rotation() * kForward; }
    vec3 right() const { return rotation() * kRight; }
    vec3 up() const { return rotation() * kUp; }

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    vec3 transformPoint(vec3 p) const { return vec3(localToWorld() * vec4(p, 1)); }
    vec3 inverseTransformPoint(vec3 p) const { return vec3(worldToLocal() * vec4(p, 1)); }
    vec3 transformDirection(vec3 d) const { return rotation() * d; }
    vec3 inverseTransformDirection(vec3 d) const { return glm::inverse(rotation()) * d; }
    void translate(vec3 worldOffset) { setPosition(position() + worldOffset); }
    void rotate(vec3 localEulerDeg) { setLocalRotation(localRotation_ * eulerToQuat(localEulerDeg)); }
    void lookAt(vec3 worldTarget, vec3 up = kUp);

    GameObject* parent() const { return parent_; }
    Transform* parentTransform() const;
    const std::vector<GameObject*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    GameObject* child(int i) const { return children_.at(i); }
    // Re-parents; with keepWorld the world pose stays, otherwise the local values stay.
    void setParent(GameObject* parent, bool keepWorld = true);
    bool isChildOf(const GameObject& ancestor) const;
    GameObject* root() const;
    GameObject* find(std::string_view path) const;  // child path "A/B/C"

    // Changes whenever the world pose or scale may have changed: a write to this transform or
    // to an ancestor, or a new parent. Systems compare it to skip objects that did not move.
    uint32_t version() const { return version_; }

  private:
    friend class Engine;
    void touch();  // bumps the version of this transform and its descendants
    GameObject& owner_;
    vec3 localPosition_{0};
    quat localRotation_{1, 0, 0, 0};
    vec3 localScale_{1};
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    uint32_t version_ = 0;
};

}  // namespace tb
