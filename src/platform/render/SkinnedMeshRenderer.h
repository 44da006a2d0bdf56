#pragma once
// Draws a skinned node of a model file, bent by the model's skeleton, on the GPU:
//
//   {"type": "SkinnedMeshRenderer", "model": "models/melee.glb", "node": "Body"}
//
// Each joint of the model's skin is looked up once, by name, among the objects under this one
// (this object included). A joint found there follows that object's world position and rotation,
// its scale left out (body-part objects are scaled to size their colliders). A joint not found
// there is a visual-only joint: its pose lives here, relative to its parent joint (a root joint's
// relative to this object), starting at the model's rest pose; animators playing the model's
// clips set it (see Animator), and when no enabled animator has set it for a frame it eases back
// to rest within `restEaseTime` seconds, so a body that stops being animated (a dead enemy whose
// ragdoll takes over) settles on its body parts instead of snapping. Objects found are looked up
// again only when one of them is destroyed. Every frame drawn the joints' matrices are made into
// the bone palette the shader reads, without allocating, and the culling box is the joints'
// positions grown by `boundsMargin`.
//
// The mesh is drawn in one call in its vertex colours (the model's materials), tinted by `color`,
// with `emission` added. At most kMaxSkinJoints joints.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/SkeletonPose.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/geometry/Mesh.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/render/Material.h"

namespace tb {

struct Model;
struct ModelNode;
class GameObject;

class SkinnedMeshRenderer : public SkeletonPose {
  public:
    ModelRef modelFile;    // data field "model"
    std::string nodeName;  // data field "node": the skinned node ("" for a model's only node)
    Color color{1, 1, 1, 1};
    Color emission{0, 0, 0, 1};
    bool castShadows = true;
    bool receiveShadows = true;
    float restEaseTime = 0.5f;  // seconds for unanimated visual joints to settle back to rest
    float boundsMargin = 0.35f;  // metres added around the joints for culling

    // Draws that node of that model (read now); throws DataError as MeshFilter::setModel does.
    void setModel(const std::string& key, const std::string& node = "");

    const Model* model() const override { return model_; }
    const std::shared_ptr<Mesh>& mesh() const;
    size_t jointCount() const;

    // Looks the joints' objects up, the first time and after one of them was destroyed.
    void refreshJoints() override;
    // The object a joint follows, or nullptr for a visual-only joint (or an unknown index).
    GameObject* jointObject(int joint) const;
    // True when an animator may pose the joint: it follows no object, or one without a collider
    // or rigidbody. Hit zones and ragdoll bodies are never moved by clips. As of refreshJoints.
    bool isVisualJoint(int joint) const override;
    // A visual-only joint's pose relative to its parent joint.
    void setJointLocal(int joint, vec3 position, quat rotation, vec3 scale) override;
    vec3 jointLocalPosition(int joint) const override;
    quat jointLocalRotation(int joint) const override;
    vec3 jointLocalScale(int joint) const override;
    // An animator set the pose this frame: no easing back to rest.
    void markAnimated() override;

    // The joints' world matrices (scale left out for joints following objects) as of the last
    // updatePalette, and the palette (those times the inverse binds) the shader reads.
    const std::vector<glm::mat4>& jointWorld() const { return world_; }
    const std::vector<glm::mat4>& palette() const { return palette_; }
    const Bounds& worldBounds() const { return bounds_; }
    // Recomputes the joints' matrices, the palette and the bounds from the objects and the pose.
    void updatePalette();

    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

  private:
    void bind();

    const Model* model_ = nullptr;
    std::shared_ptr<Mesh> mesh_;
    std::string boundKey_, boundNode_;
    std::vector<Ref<GameObject>> jointObjects_;  // per joint; empty Ref for a visual-only joint
    std::vector<bool> found_;                    // a joint was found under this object
    std::vector<bool> physical_;                 // what it was found on has a collider or rigidbody
    bool resolved_ = false;
    std::vector<vec3> localPosition_, localScale_;
    std::vector<quat> localRotation_;
    std::vector<glm::mat4> world_, palette_;
    Bounds bounds_;
    int32_t animatedFrame_ = -1;
};

}  // namespace tb
