#pragma once
// A picture decoded to 8-bit RGBA: interface sprites, surface textures, a model's base colour.
// Images are PNG files; rows run from the top of the picture down. Named apart from the interface
// component Image: two classes of one name in one namespace share their inline destructors.
#include <cstdint>
#include <string>
#include <vector>

namespace tb {

struct Bitmap {
    std::string file;  // the key it was read under, for messages
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
    // Process-wide number of this decoded picture, never reused: what GPU textures are keyed by,
    // so a texture cannot outlive its image and show another one at the same address.
    uint64_t id = 0;

    bool empty() const { return width == 0 || height == 0; }
};

// Largest side accepted: 4096 px is what every phone's GPU can sample, and bounds the memory.
constexpr int kMaxImageSide = 4096;

// A picture decoded elsewhere (a model's embedded one), given its own id.
Bitmap makeBitmap(std::string file, int width, int height, std::vector<uint8_t> rgba);

// Decodes a PNG held in `bytes`. Throws DataError naming `file` for anything but a PNG of at most
// kMaxImageSide pixels a side.
Bitmap decodePng(const unsigned char* bytes, size_t size, const std::string& file);

// Reads and decodes the PNG at `path` through the size-limited reader of data files. Throws
// DataError naming `file` when it is missing, not a regular file or not a readable PNG.
Bitmap loadImage(const std::string& path, const std::string& file);

}  // namespace tb
