#pragma once
// The materials of model files, one shared Material per model material (keyed
// "models/barrel.glb#barrel_red"), so every renderer drawing a model in its own colours shares them,
// as renderers naming one material record do.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/geometry/Model.h"
#include "platform/render/Material.h"

namespace tb {

class ModelMaterials {
  public:
    // The shared materials of a node of the model under `key`, one per submesh.
    std::vector<std::shared_ptr<Material>> forNode(Engine& engine, const std::string& key,
                                                   const ModelNode& node);

  private:
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
};

}  // namespace tb
