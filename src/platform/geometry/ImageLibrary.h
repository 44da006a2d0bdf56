#pragma once
// The engine's image files, read once each and shared: every button naming ui/fire.png draws the
// same picture. Keys are paths under the data folder, like every other designer file. Images are
// never dropped while the engine lives, so a pointer to one stays valid (the GPU backend keys its
// textures by it).
#include <map>
#include <string>

#include "platform/core/Engine.h"
#include "platform/geometry/Bitmap.h"

namespace tb {

class ImageLibrary {
  public:
    // The image under `key`, read on first use. Throws DataError naming the file for a missing,
    // unreadable or broken one (and reads it again next time: nothing is cached for it).
    const Bitmap& image(Engine& engine, const std::string& key);
    // An image read already, or nullptr.
    const Bitmap* cached(const std::string& key) const;

  private:
    std::map<std::string, Bitmap, std::less<>> images_;
};

ImageLibrary& imageLibrary(Engine& engine);

}  // namespace tb
