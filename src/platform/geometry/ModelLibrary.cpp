#include "platform/geometry/ModelLibrary.h"

#include <filesystem>

#include "platform/data/DataLibrary.h"

namespace tb {

ModelLibrary& modelLibrary(Engine& engine) { return engine.extension<ModelLibrary>(); }

const Model& ModelLibrary::model(Engine& engine, const std::string& key) {
    if (auto it = models_.find(key); it != models_.end()) return it->second;
    const std::string& root = dataLibrary(engine).root;
    namespace fs = std::filesystem;
    const fs::path path = fs::path(key).is_absolute() || root.empty() ? fs::path(key) : fs::path(root) / key;
    return models_.emplace(key, loadModel(path.string(), key)).first->second;
}

const ModelNode* ModelLibrary::cachedNode(const std::string& key, const std::string& node) const {
    auto it = models_.find(key);
    return it == models_.end() ? nullptr : it->second.node(node);
}

}  // namespace tb
