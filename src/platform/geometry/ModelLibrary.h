#pragma once
// The engine's model files, read once each and shared: every prop naming models/barrel.glb draws
// the same Mesh. Keys are paths under the data folder, like every other designer file.
#include <map>
#include <string>

#include "platform/core/Engine.h"
#include "platform/geometry/Model.h"

namespace tb {

class ModelLibrary {
  public:
    // The model under `key`, read on first use. Throws DataError naming the file for a missing,
    // unreadable or broken one (and reads it again next time: nothing is cached for it).
    const Model& model(Engine& engine, const std::string& key);
    // The node of a model read already, or nullptr (not read yet, or no such node); an empty node
    // name finds the only node of a one-node model.
    const ModelNode* cachedNode(const std::string& key, const std::string& node) const;

  private:
    std::map<std::string, Model, std::less<>> models_;
};

ModelLibrary& modelLibrary(Engine& engine);

}  // namespace tb
