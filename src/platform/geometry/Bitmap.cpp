#include "platform/geometry/Bitmap.h"

#include <atomic>
#include <optional>

#include "platform/data/DataError.h"
#include "platform/data/DataFile.h"
#include "platform/io/PersistentData.h"

// stb_image's implementation lives here and nowhere else (the model loader decodes through
// decodePng too). Only PNG is compiled in: it is the one image format the game's files use.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace tb {

namespace {
std::atomic<uint64_t> nextImageId{1};
}

Bitmap decodePng(const unsigned char* bytes, size_t size, const std::string& file) {
    if (size > size_t(kMaxDataFileBytes))
        throw DataError(file, "", "is larger than any image the game reads");
    int w = 0, h = 0, channels = 0;
    // The size is read from the header first, so a huge picture is refused before it is decoded.
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels))
        throw DataError(file, "", std::string("is not a PNG image (") + stbi_failure_reason() + ")");
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
        throw DataError(file, "",
                        "is " + std::to_string(w) + " x " + std::to_string(h) +
                            " pixels; images are at most " + std::to_string(kMaxImageSide) +
                            " pixels a side");
    unsigned char* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
    if (!pixels)
        throw DataError(file, "", std::string("could not be decoded (") + stbi_failure_reason() + ")");
    Bitmap image;
    image.file = file;
    image.width = w;
    image.height = h;
    image.id = nextImageId++;
    image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

Bitmap makeBitmap(std::string file, int width, int height, std::vector<uint8_t> rgba) {
    Bitmap image;
    image.file = std::move(file);
    image.width = width;
    image.height = height;
    image.id = nextImageId++;
    image.rgba = std::move(rgba);
    return image;
}

Bitmap loadImage(const std::string& path, const std::string& file) {
    std::string why;
    ReadFailure failure = ReadFailure::None;
    std::optional<std::string> bytes = readFile(path, &why, &failure, kMaxDataFileBytes);
    if (!bytes && failure == ReadFailure::Missing) throw DataError::cannotOpen(file);
    if (!bytes) throw DataError(file, "", why + " (" + path + ")");
    return decodePng(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), file);
}

}  // namespace tb
