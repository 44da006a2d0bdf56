#include "platform/geometry/ImageLibrary.h"

#include "platform/data/DataError.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/Registry.h"

namespace tb {

ImageLibrary& imageLibrary(Engine& engine) { return engine.extension<ImageLibrary>(); }

const Bitmap& ImageLibrary::image(Engine& engine, const std::string& key) {
    if (auto it = images_.find(key); it != images_.end()) return it->second;
    const std::string path = dataLibrary(engine).confinedPath(key);
    return images_.emplace(key, loadImage(path, key)).first->second;
}

const Bitmap* ImageLibrary::cached(const std::string& key) const {
    auto it = images_.find(key);
    return it == images_.end() ? nullptr : &it->second;
}

const Bitmap* imageForField(ReadContext& ctx, const char* field, const std::string& key) {
    if (key.empty()) return nullptr;
    ReadContext::Scope s(ctx, field);
    try {
        return &imageLibrary(ctx.engine).image(ctx.engine, key);
    } catch (const DataError& e) {
        ctx.fail(key + " does not load: " + e.what());
    }
}

}  // namespace tb
