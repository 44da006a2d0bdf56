#pragma once
// Images on the GPU, uploaded once each on first use and kept while the backend lives. Needs the
// backend's GL context current.
#include <cstdint>
#include <unordered_map>

#include "platform/geometry/Bitmap.h"

namespace tb {

class GlTextures {
  public:
    GlTextures() = default;
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;
    ~GlTextures();

    // The texture name of `image`: RGBA8 with mipmaps, filtered trilinearly. `repeat` wraps its
    // coordinates (surfaces tiled over a level); otherwise they clamp (sprites, icons).
    unsigned texture(const Bitmap& image, bool repeat);
    // Bytes held, mipmaps counted.
    int64_t bytes() const { return bytes_; }

  private:
    struct Key {
        uint64_t image;
        bool repeat;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.image * 2 + k.repeat); }
    };
    std::unordered_map<Key, unsigned, KeyHash> textures_;
    int64_t bytes_ = 0;
};

}  // namespace tb
