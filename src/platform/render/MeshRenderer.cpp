/*
 * Ties a mesh to its materials and to the render system, which it joins in onEnable and leaves in
 * onDisable. Materials start out shared, whether set from data or taken from the model on
 * enabling, and the first is replaced by a private copy once material() is called. The bounding
 * box is cached here, so the const localBounds still writes state.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/geometry/Model.h"
#include "platform/render/ModelMaterials.h"
#include "platform/render/RenderSystem.h"

namespace tb {

Material& MeshRenderer::material() {
    if (materials.empty()) {
        materials.push_back(std::make_shared<Material>());
        ownsFirst_ = true;
    } else if (!ownsFirst_ || !materials[0]) {
        // Copies the whole material, further colour properties included, so the object other
        // renderers hold stays untouched; an empty slot gets a default white one.
        auto copy = materials[0] ? std::make_shared<Material>(*materials[0]) : std::make_shared<Material>();
        copy->key += " (instance)";
        materials[0] = std::move(copy);
        ownsFirst_ = true;
    }
    return *materials[0];
}

bool MeshRenderer::anyDoubleSided() const {
    for (auto& m : materials)
        if (m && m->doubleSided) return true;
    return false;
}

// `mesh` must not be null. A vertex array that was reallocated or changed length forces a new box.
const Bounds& MeshRenderer::localBounds(const std::shared_ptr<Mesh>& mesh) const {
    // Owner comparison: the weak pointer keeps the control block, so a match is the same mesh.
    bool same = !boundsMesh_.owner_before(mesh) && !mesh.owner_before(boundsMesh_) &&
                !boundsMesh_.expired() && boundsData_ == mesh->positions.data() &&
                boundsCount_ == mesh->positions.size();
    if (!same) {
        boundsMesh_ = mesh;
        boundsData_ = mesh->positions.data();
        boundsCount_ = mesh->positions.size();
        bounds_ = mesh->bounds();
    }
    return bounds_;
}

void MeshRenderer::onEnable() {
    // Materials already present win, so enabling again keeps a private copy made by material().
    if (materials.empty())
        if (const auto* filter = gameObject().getComponent<MeshFilter>())
            if (const ModelNode* node = filter->modelNode())
                materials =
                    engine().extension<ModelMaterials>().forNode(engine(), filter->modelFile.key, *node);
    engine().system<RenderSystem>().add(this);
}
void MeshRenderer::onDisable() { engine().system<RenderSystem>().remove(this); }

TB_REGISTER(MeshRenderer) {
    t.field("materials", &MeshRenderer::materials);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.field("receiveShadows", &MeshRenderer::receiveShadows);
    t.property<bool>(
        "enabled", [](const MeshRenderer& r) { return r.enabled(); },
        [](MeshRenderer& r, bool e) { r.setEnabled(e); });
}

}  // namespace tb
