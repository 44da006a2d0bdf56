#pragma once
// Draws the object's MeshFilter mesh, submesh i with materials[i] (the last material repeats).
// With no materials and a MeshFilter drawing a model, it takes the model's own, shared.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/geometry/Mesh.h"
#include "platform/render/Material.h"

namespace tb {

class MeshRenderer : public Component {
  public:
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    // The first shared material, or nullptr. Changes show on every renderer sharing it.
    Material* sharedMaterial() const { return materials.empty() ? nullptr : materials[0].get(); }
    // This renderer's own copy of the first material, made on first use, so colour changes
    // stay on this renderer. Creates a white material when there is none.
    Material& material();

    // The material drawing submesh i, or nullptr.
    Material* materialFor(size_t submesh) const {
        if (materials.empty()) return nullptr;
        return materials[std::min(submesh, materials.size() - 1)].get();
    }

    // True when a material of this renderer shows both sides of its faces.
    bool anyDoubleSided() const;

    // The object-space box of `mesh`, kept from the last call while the mesh and its vertex
    // array stay the same, so culling does not walk the vertices every frame.
    const Bounds& localBounds(const std::shared_ptr<Mesh>& mesh) const;

    void onEnable() override;
    void onDisable() override;

  private:
    bool ownsFirst_ = false;
    mutable std::weak_ptr<Mesh> boundsMesh_;
    mutable const vec3* boundsData_ = nullptr;
    mutable size_t boundsCount_ = 0;
    mutable Bounds bounds_;
};

}  // namespace tb
