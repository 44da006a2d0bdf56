// Images: a PNG decodes to its exact pixels, and every file that is not a usable PNG is an error
// naming it, read through the data folder's confinement and size-limited reader.
#include "platform/geometry/Bitmap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "data/BadDataFolder.h"
#include "platform/geometry/ImageLibrary.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

using namespace tb;

// Gathers the encoder's output in a string. The callback captures nothing because stb takes a
// plain function pointer, so the string reaches it through the context argument. `rgba` must hold
// w * h * 4 bytes, rows packed without padding.
std::string png(int w, int h, const std::vector<uint8_t>& rgba) {
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

// A 2 x 2 image, four bytes per pixel. The alphas 255, 128, 0 and 40 all differ, and the blue
// pixel keeps its colour at alpha 0, so dropped or premultiplied alpha or swapped rows would break
// the equality.
const std::vector<uint8_t> kPixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};

Bitmap decode(const std::string& bytes) {
    return decodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "ui/icon.png");
}

TEST(Images, APngDecodesToItsPixelsRowsFromTheTopEachWithItsOwnId) {
    const Bitmap a = decode(png(2, 2, kPixels));
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.rgba, kPixels);
    EXPECT_EQ(a.file, "ui/icon.png");
    // The same bytes again: the ids must differ by decode, not by content.
    const Bitmap b = decode(png(2, 2, kPixels));
    EXPECT_NE(a.id, 0u);
    EXPECT_NE(a.id, b.id);
}

TEST(Images, BytesThatAreNotAUsablePngAreAnErrorNamingTheFile) {
    // The signature takes 8 bytes and the IHDR chunk 25, so the 40-byte cut below keeps the whole
    // header and stops 7 bytes into the next chunk.
    const std::string good = png(2, 2, kPixels);
    std::string tooWide = png(2, 2, kPixels);
    // The width is big-endian at offset 16, after the signature, chunk length and type: 0x2001 is
    // 8193. The checksum and pixel data still belong to the 2-wide image, yet the size must be
    // what gets reported.
    tooWide[16] = 0, tooWide[17] = 0, tooWide[18] = 0x20, tooWide[19] = 0x01;  // IHDR width 8193
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "is not a PNG image"},
        {"text", "{\"not\": \"an image\"}", "is not a PNG image"},
        {"cut off after the header", good.substr(0, 40), "could not be decoded"},
        {"wider than a GPU samples", tooWide, "8193 x 2 pixels"},
    };
    for (const auto& c : cases) {
        try {
            decode(c.bytes);
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, "ui/icon.png") << c.what;
            EXPECT_NE(e.message.find(c.message), std::string::npos) << c.what << ": " << e.message;
        }
    }
}

TEST(Images, TheLibraryReadsOnlyRegularFilesInsideTheDataFolderOnce) {
    tbtest::BadDataFolder data("tb_images", {{"build.json", R"({"scenes": []})"},
                                             {"ui/icon.png", png(2, 2, kPixels)},
                                             {"ui/broken.png", "not a png"}});
    ImageLibrary& images = imageLibrary(data.engine);
    const Bitmap& icon = images.image(data.engine, "ui/icon.png");
    EXPECT_EQ(icon.rgba, kPixels);
    // Equal addresses show that the second request returned the stored bitmap, not a new decode.
    EXPECT_EQ(&images.image(data.engine, "ui/icon.png"), &icon);
    EXPECT_EQ(images.cached("ui/icon.png"), &icon);

    // Opening a pipe for reading normally blocks until a writer appears, so a reader that did so
    // would hang here instead of reporting an error.
    ASSERT_EQ(::mkfifo((data.root() / "ui/pipe.png").c_str(), 0600), 0);
    const struct {
        const char* key;
        const char* message;
    } cases[] = {
        {"ui/missing.png", "cannot open file"},
        {"../outside.png", "is not a file inside the data folder"},
        {"/etc/passwd", "is not a file inside the data folder"},
        {"ui/broken.png", "is not a PNG image"},
        {"ui/pipe.png", "is not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string error = tbtest::BadDataFolder::errorOf([&] { images.image(data.engine, c.key); });
        EXPECT_NE(error.find(c.message), std::string::npos) << c.key << ": " << error;
        // A failed load must leave no entry behind.
        EXPECT_EQ(images.cached(c.key), nullptr) << c.key;
    }
}

}  // namespace
