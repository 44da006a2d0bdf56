#pragma once
// An image file named in data ("ui/fire.png"), decoded while the data loads: a missing or broken
// file is a load error naming the file that names it, and drawing never looks a file up.
#include <string>

#include "platform/data/Registry.h"

namespace tb {

struct Bitmap;

struct SpriteRef {
    std::string key;                 // path under the data folder, empty for none
    const Bitmap* bitmap = nullptr;  // the image library's picture, alive as long as the engine

    friend bool operator==(const SpriteRef& a, const SpriteRef& b) { return a.key == b.key; }
};

template <>
struct FieldIO<SpriteRef> {
    static void read(SpriteRef& out, const json& v, ReadContext& ctx);
    static json write(const SpriteRef& s);
};

}  // namespace tb
