#include "platform/geometry/ModelLibrary.h"

#include <optional>

#include "platform/data/DataLibrary.h"

namespace tb {

ModelLibrary& modelLibrary(Engine& engine) { return engine.extension<ModelLibrary>(); }

const Model& ModelLibrary::model(Engine& engine, const std::string& key) {
    if (auto it = models_.find(key); it != models_.end()) return it->second;
    // The same confinement as every other data file: nothing outside the data folder is opened.
    const DataLibrary& library = dataLibrary(engine);
    const std::optional<std::string> path = library.pathOf(key);
    if (!path) {
        DataError e(key, "", "is not a file inside the data folder " + library.root);
        e.outsideDataFolder = true;
        throw e;
    }
    return models_.emplace(key, loadModel(*path, key)).first->second;
}

const ModelNode* ModelLibrary::cachedNode(const std::string& key, const std::string& node) const {
    auto it = models_.find(key);
    return it == models_.end() ? nullptr : it->second.node(node);
}

}  // namespace tb
