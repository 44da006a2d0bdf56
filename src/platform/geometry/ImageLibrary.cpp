/*
 * Keeps loaded images in a map held by an engine extension; on a miss the key is resolved and the
 * file loaded before anything is inserted, so a throw leaves no entry behind.
 */
#include "platform/geometry/ImageLibrary.h"

#include "platform/data/DataLibrary.h"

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

}  // namespace tb
