#include "platform/render/ModelMaterials.h"

namespace tb {

std::vector<std::shared_ptr<Material>> ModelMaterials::forNode(Engine& engine, const std::string& key,
                                                               const ModelNode& node) {
    std::vector<std::shared_ptr<Material>> out;
    out.reserve(node.materials.size());
    for (size_t i = 0; i < node.materials.size(); ++i) {
        const ModelMaterial& src = node.materials[i];
        // Unnamed materials are told apart by node and slot.
        std::string name = key + "#" + (src.name.empty() ? node.name + "/" + std::to_string(i) : src.name);
        auto it = materials_.find(name);
        if (it == materials_.end()) {
            auto m = std::make_shared<Material>();
            m->key = name;
            m->engine = &engine;
            m->color = src.color;
            // The model owns its pictures and the model library keeps models while the engine lives.
            m->setImage(src.image.get());
            it = materials_.emplace(std::move(name), std::move(m)).first;
        }
        out.push_back(it->second);
    }
    return out;
}

}  // namespace tb
