/*
 * Binds the component to a skinned node of a library model and turns its joints' pose into the
 * matrix palette and world bounds used for drawing. A joint whose name matches an object under the
 * component follows that object; the others use a local pose kept here, which eases back to rest
 * when nothing animates it. The steps build on each other: updatePalette() calls refreshJoints()
 * to find the objects, which calls bind() to load the model and size the joint arrays. While
 * enabled, the component is listed with the RenderSystem, which updates the palette before
 * culling.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/DataError.h"
#include "platform/data/Registry.h"
#include "platform/geometry/Model.h"
#include "platform/geometry/ModelLibrary.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Skinning.h"

namespace tb {

namespace {

// The object of that name under `go` (itself included), depth first; nullptr when none.
GameObject* findNamed(GameObject& go, const std::string& name) {
    // The search starts at the object itself and takes the first match, so a duplicate name
    // further on is ignored. Inactive objects match too; destroyed children are skipped with all
    // below them.
    if (go.name == name) return &go;
    for (GameObject* child : go.transform().children())
        if (child && !child->destroyed())
            if (GameObject* found = findNamed(*child, name)) return found;
    return nullptr;
}

// Returns the node if it can be drawn skinned, otherwise nullptr with the reason in `why`, which
// must not be null. The callers decide what a failure means: setModel() throws, bind() stays
// empty, the data check reports it.
const ModelNode* skinnedNode(const Model& model, const std::string& node, std::string* why) {
    const ModelNode* n = model.node(node);
    if (!n) {
        *why = node.empty() ? "the model has several nodes; name one (" + model.nodeNames() + ")"
                            : "no node \"" + node + "\" (its nodes: " + model.nodeNames() + ")";
        return nullptr;
    }
    if (!n->mesh->skinned()) {
        *why = "node \"" + n->name + "\" is not skinned (no joints and weights)";
        return nullptr;
    }
    // updatePalette() keeps one bit per joint in a 64-bit mask, so the limit cannot go above 64
    // without changing that too.
    if (model.skeleton.joints.size() > size_t(kMaxSkinJoints)) {
        *why = "the skin has " + std::to_string(model.skeleton.joints.size()) + " joints; at most " +
               std::to_string(kMaxSkinJoints) + " are drawn";
        return nullptr;
    }
    return n;
}

// mesh() returns a reference, so its empty answer needs an object that outlives the call.
const std::shared_ptr<Mesh> kNoMesh;

}  // namespace

// The model and node are checked before any field changes, so a bad key or node throws and leaves
// the current model in place.
void SkinnedMeshRenderer::setModel(const std::string& key, const std::string& node) {
    const Model& model = modelLibrary(engine()).model(engine(), key);
    std::string why;
    if (!skinnedNode(model, node, &why)) throw DataError(key, "", why);
    modelFile.key = key;
    nodeName = node;
    bind();
}

void SkinnedMeshRenderer::bind() {
    // Cheap when nothing changed, which lets mesh() and refreshJoints() call it every frame. While
    // no model is bound it tries again on each call.
    if (model_ && boundKey_ == modelFile.key && boundNode_ == nodeName) return;
    // Cleared first, so every early return below leaves the component without a model or mesh.
    model_ = nullptr;
    mesh_.reset();
    boundKey_ = modelFile.key;
    boundNode_ = nodeName;
    // The new skeleton has other joint names, so refreshJoints() must search again.
    resolved_ = false;
    if (modelFile.key.empty()) return;
    const Model* model = nullptr;
    try {
        model = &modelLibrary(engine()).model(engine(), modelFile.key);
    } catch (const DataError&) {
        return;  // data loading reports it; code that set a bad key draws nothing
    }
    std::string why;
    const ModelNode* node = skinnedNode(*model, nodeName, &why);
    if (!node) return;
    model_ = model;
    mesh_ = node->mesh;
    const ModelSkeleton& s = model->skeleton;
    // The pose starts at rest. All joint arrays get the skeleton's length here, and the loops
    // elsewhere index them together on that basis.
    localPosition_ = s.restTranslation;
    localRotation_ = s.restRotation;
    localScale_ = s.restScale;
    world_.assign(s.joints.size(), glm::mat4(1));
    palette_.assign(s.joints.size(), glm::mat4(1));
    jointObjects_.assign(s.joints.size(), Ref<GameObject>());
    found_.assign(s.joints.size(), false);
    physical_.assign(s.joints.size(), false);
}

const std::shared_ptr<Mesh>& SkinnedMeshRenderer::mesh() const {
    // The key or node may have changed since the last bind, so even this const getter brings the
    // binding up to date.
    const_cast<SkinnedMeshRenderer*>(this)->bind();
    return mesh_ ? mesh_ : kNoMesh;
}

size_t SkinnedMeshRenderer::jointCount() const { return model_ ? model_->skeleton.joints.size() : 0; }

void SkinnedMeshRenderer::refreshJoints() {
    bind();
    if (!model_) return;
    if (resolved_) {
        // Looked up again only when an object a joint followed is gone.
        bool lost = false;
        // Only joints that had an object can be lost. An object added later under a joint's name
        // is therefore not followed until another followed object goes or the model is bound
        // again.
        for (size_t j = 0; j < found_.size() && !lost; ++j) lost = found_[j] && !jointObjects_[j].get();
        if (!lost) return;
    }
    resolved_ = true;
    const ModelSkeleton& s = model_->skeleton;
    for (size_t j = 0; j < s.joints.size(); ++j) {
        GameObject* go = findNamed(gameObject(), s.joints[j]);
        jointObjects_[j] = Ref<GameObject>(go);
        found_[j] = go != nullptr;
        // Decided at lookup time: a collider or body added afterwards counts only from the next
        // lookup.
        physical_[j] = go && (go->getComponent<Collider>() || go->getComponent<Rigidbody>());
    }
}

GameObject* SkinnedMeshRenderer::jointObject(int joint) const {
    if (joint < 0 || size_t(joint) >= jointObjects_.size()) return nullptr;
    return jointObjects_[size_t(joint)].get();
}

// A joint without an object counts as visual, and so does every joint before the first lookup.
bool SkinnedMeshRenderer::isVisualJoint(int joint) const {
    if (joint < 0 || size_t(joint) >= physical_.size()) return false;
    return !physical_[size_t(joint)];
}

void SkinnedMeshRenderer::setJointLocal(int joint, vec3 position, quat rotation, vec3 scale) {
    if (joint < 0 || size_t(joint) >= localPosition_.size()) return;
    // If the followed object is gone, the pose falls through to the stored values below.
    if (GameObject* go = found_[size_t(joint)] ? jointObjects_[size_t(joint)].get() : nullptr) {
        // A joint following an object without physics: the pose goes on the object.
        if (physical_[size_t(joint)]) return;
        // The scale is dropped here, because a followed object gives its joint only position and
        // rotation.
        go->transform().setLocalPosition(position);
        go->transform().setLocalRotation(rotation);
        return;
    }
    localPosition_[size_t(joint)] = position;
    localRotation_[size_t(joint)] = glm::normalize(rotation);
    localScale_[size_t(joint)] = scale;
}

vec3 SkinnedMeshRenderer::jointLocalPosition(int joint) const {
    if (joint < 0 || size_t(joint) >= localPosition_.size()) return vec3(0);
    // For a followed joint this is relative to the object's own parent, which need not be the
    // joint's parent in the skeleton.
    if (GameObject* go = jointObjects_[size_t(joint)].get()) return go->transform().localPosition();
    return localPosition_[size_t(joint)];
}
quat SkinnedMeshRenderer::jointLocalRotation(int joint) const {
    if (joint < 0 || size_t(joint) >= localRotation_.size()) return quat(1, 0, 0, 0);
    if (GameObject* go = jointObjects_[size_t(joint)].get()) return go->transform().localRotation();
    return localRotation_[size_t(joint)];
}
// Read from the stored pose even for a followed joint, since objects add no scale to the skeleton.
vec3 SkinnedMeshRenderer::jointLocalScale(int joint) const {
    if (joint < 0 || size_t(joint) >= localScale_.size()) return vec3(1);
    return localScale_[size_t(joint)];
}

// Whatever animates the joints has to call this every frame. Marked in frame 99, the pose is left
// alone in frames 99 and 100 and starts easing to rest in 101.
void SkinnedMeshRenderer::markAnimated() { animatedFrame_ = engine().time.frameCount; }

void SkinnedMeshRenderer::onFrame() {
    // A restEaseTime of 0 or less turns the easing off, and the last pose is held.
    if (!model_ || restEaseTime <= 0) return;
    // Animated this frame or the last (the animators may run before or after this): nothing to do.
    if (animatedFrame_ >= engine().time.frameCount - 1) return;
    const float dt = engine().time.deltaTime;
    if (!(dt > 0)) return;
    // The exponential makes the easing independent of frame rate: after restEaseTime, e^-3 or
    // about 5 % remains however many frames it took. With 0.3 s at 60 frames per second, k is
    // about 0.15.
    const float k = 1 - std::exp(-3 * dt / restEaseTime);  // 95 % of the way in restEaseTime
    const ModelSkeleton& s = model_->skeleton;
    for (size_t j = 0; j < localPosition_.size(); ++j) {
        // Followed joints take their pose from the object, so their stored one is left alone.
        if (found_[j]) continue;
        localPosition_[j] = lerp(localPosition_[j], s.restTranslation[j], k);
        localRotation_[j] = glm::normalize(slerp(localRotation_[j], s.restRotation[j], k));
        localScale_[j] = lerp(localScale_[j], s.restScale[j], k);
    }
}

void SkinnedMeshRenderer::updatePalette() {
    refreshJoints();
    if (!model_) return;
    const ModelSkeleton& s = model_->skeleton;
    // Built from position and rotation only, so the object's own scale does not change the skinned
    // mesh.
    const glm::mat4 root = rigidMatrix(transform().position(), transform().rotation());
    // Parents come before children in a glTF skin as Blender writes it, but not in every file:
    // each joint is made once its parent is, in as many sweeps as the skeleton is deep.
    const size_t n = s.joints.size();
    size_t made = 0;
    uint64_t madeMask = 0;  // at most kMaxSkinJoints joints
    // With joints stored child first, 0 under 1 under 2, the sweeps make 2, then 1, then 0;
    // parents first needs a single sweep. The limit on sweeps ends the loop even if parents form a
    // ring.
    for (size_t sweep = 0; sweep <= n && made < n; ++sweep)
        for (size_t j = 0; j < n; ++j) {
            if (madeMask >> j & 1) continue;
            // A followed joint is placed in the world by its object and need not wait for its
            // parent. Its children still build on the matrix made here.
            if (GameObject* go = jointObjects_[j].get()) {
                world_[j] = rigidMatrix(go->transform().position(), go->transform().rotation());
            } else {
                const int parent = s.parents[j];
                if (parent >= 0 && !(madeMask >> parent & 1)) continue;
                glm::mat4 local = glm::mat4_cast(localRotation_[j]);
                // Scaling the rotation's columns applies scale first, then rotation, then
                // translation. Child joints inherit the scale through the parent matrix.
                local[0] *= localScale_[j].x;
                local[1] *= localScale_[j].y;
                local[2] *= localScale_[j].z;
                local[3] = vec4(localPosition_[j], 1);
                world_[j] = (parent >= 0 ? world_[size_t(parent)] : root) * local;
            }
            madeMask |= uint64_t(1) << j;
            ++made;
        }
    // Starts at the first joint rather than the world origin, which would stretch the box all the
    // way to it.
    Bounds b{vec3(world_.empty() ? root[3] : world_[0][3]), vec3(0)};
    for (size_t j = 0; j < n; ++j) {
        // The inverse bind matrix takes a vertex from the bind pose into the joint's space, and
        // the joint's matrix takes it on to the world.
        palette_[j] = world_[j] * s.inverseBind[j];
        b.encapsulate(vec3(world_[j][3]));
    }
    // The box holds only the joints' positions, so the margin has to cover the mesh around them.
    // Too small a margin lets the mesh be culled while part of it is in view.
    b.extents += vec3(std::max(boundsMargin, 0.0f));
    bounds_ = b;
}

void SkinnedMeshRenderer::onEnable() {
    bind();
    // The system holds a plain pointer, so onDisable() has to take it out again.
    engine().system<RenderSystem>().add(this);
}
void SkinnedMeshRenderer::onDisable() { engine().system<RenderSystem>().remove(this); }

TB_REGISTER(SkinnedMeshRenderer) {
    t.field("model", &SkinnedMeshRenderer::modelFile);
    t.field("node", &SkinnedMeshRenderer::nodeName);
    t.field("color", &SkinnedMeshRenderer::color);
    t.field("emission", &SkinnedMeshRenderer::emission);
    t.field("castShadows", &SkinnedMeshRenderer::castShadows);
    t.field("receiveShadows", &SkinnedMeshRenderer::receiveShadows);
    t.field("restEaseTime", &SkinnedMeshRenderer::restEaseTime);
    t.field("boundsMargin", &SkinnedMeshRenderer::boundsMargin);
    t.property<bool>(
        "enabled", [](const SkinnedMeshRenderer& r) { return r.enabled(); },
        [](SkinnedMeshRenderer& r, bool e) { r.setEnabled(e); });
    // Applies the same node test as bind(), so data with an unusable model is reported instead of
    // silently drawing nothing.
    t.check([](const SkinnedMeshRenderer& r, ReadContext& ctx) {
        ReadContext::Scope s(ctx, "model");
        if (r.modelFile.key.empty()) ctx.fail("a SkinnedMeshRenderer needs a \"model\"");
        const Model& model = modelLibrary(ctx.engine).model(ctx.engine, r.modelFile.key);
        std::string why;
        if (!skinnedNode(model, r.nodeName, &why)) ctx.fail(r.modelFile.key + ": " + why);
    });
}

}  // namespace tb
