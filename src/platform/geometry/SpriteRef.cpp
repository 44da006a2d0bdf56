/*
 * Turns a sprite path in JSON into a key plus bitmap pointer and back, loading the image during
 * the read so a bad path is reported there.
 */
#include "platform/geometry/SpriteRef.h"

#include "platform/data/DataError.h"
#include "platform/geometry/ImageLibrary.h"

namespace tb {

void FieldIO<SpriteRef>::read(SpriteRef& out, const json& v, ReadContext& ctx) {
    if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) {
        out = {};
        return;
    }
    if (!v.is_string()) ctx.fail("expected the path of a PNG image (\"ui/NAME.png\")");
    std::string key = v.get<std::string>();
    const Bitmap* bitmap = nullptr;
    try {
        // Only the address is kept, so the library's bitmap must outlive the SpriteRef.
        bitmap = &imageLibrary(ctx.engine).image(ctx.engine, key);
    } catch (const DataError& e) {
        if (e.missingFile) ctx.fail("no sprite file \"" + key + "\"");
        if (e.outsideDataFolder) ctx.fail("sprite \"" + key + "\" is not a file inside the data folder");
        ctx.fail("sprite " + std::string(e.what()));
    }
    out.key = std::move(key);
    out.bitmap = bitmap;
}

// The bitmap is not written; null reads back as an empty SpriteRef.
json FieldIO<SpriteRef>::write(const SpriteRef& s) { return s.key.empty() ? json(nullptr) : json(s.key); }

}  // namespace tb
