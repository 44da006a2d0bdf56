#include "platform/geometry/ModelLibrary.h"

#include "platform/data/DataLibrary.h"

namespace tb {

ModelLibrary& modelLibrary(Engine& engine) { return engine.extension<ModelLibrary>(); }

const Model& ModelLibrary::model(Engine& engine, const std::string& key) {
    if (auto it = models_.find(key); it != models_.end()) return it->second;
    // The same confinement as every other data file: nothing outside the data folder is opened.
    const std::string path = dataLibrary(engine).confinedPath(key);
    return models_.emplace(key, loadModel(path, key)).first->second;
}

const ModelNode* ModelLibrary::cachedNode(const std::string& key, const std::string& node) const {
    auto it = models_.find(key);
    return it == models_.end() ? nullptr : it->second.node(node);
}

}  // namespace tb
