/*
 * Describes to the registry how an Image is read from and written to data: the names of its enum
 * values, its fields, and a check of the border against the sprite, made once both are known.
 */
#include "platform/ui/Image.h"

#include "platform/data/Registry.h"
#include "platform/geometry/Bitmap.h"

TB_ENUM(tb::ImageType, {"Simple", tb::ImageType::Simple}, {"Filled", tb::ImageType::Filled},
        {"Sliced", tb::ImageType::Sliced})
TB_ENUM(tb::FillMethod, {"Horizontal", tb::FillMethod::Horizontal}, {"Vertical", tb::FillMethod::Vertical},
        {"Radial360", tb::FillMethod::Radial360})

namespace tb {

TB_REGISTER(Image) {
    t.field("color", &Image::color);
    t.field("raycastTarget", &Image::raycastTarget);
    t.property<bool>(
        "enabled", [](const Image& c) { return c.enabled(); }, [](Image& c, bool e) { c.setEnabled(e); });
    t.field("sprite", &Image::sprite);
    // Not "type": that key names the component in data.
    t.field("imageType", &Image::type);
    t.field("fillMethod", &Image::fillMethod);
    // A property rather than a field, so that data passes through the setter: 1.5 is stored as 1,
    // and NaN as 0.
    t.property<float>(
        "fillAmount", [](const Image& c) { return c.fillAmount(); },
        [](Image& c, float f) { c.setFillAmount(f); });
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillClockwise", &Image::fillClockwise);
    t.field("border", &Image::border);
    // The corners must fit the picture they are cut from; known once the sprite is read.
    t.check([](const Image& img, ReadContext& ctx) {
        const vec4 b = img.border;
        // A zero border slices nothing, so it needs no sprite and passes whatever the image type
        // is.
        if (b == vec4(0)) return;
        ReadContext::Scope s(ctx, "border");
        if (glm::any(glm::lessThan(b, vec4(0)))) ctx.fail("\"border\" widths must not be negative");
        if (!img.sprite.bitmap) ctx.fail("\"border\" slices a sprite, and this Image has no \"sprite\"");
        const Bitmap& bm = *img.sprite.bitmap;
        // Opposite widths share one side of the picture: on a sprite 64 pixels wide, left 40 and
        // right 30 need 70 and fail, while 40 and 24 just fit.
        if (b.x + b.z > float(bm.width) || b.y + b.w > float(bm.height))
            ctx.fail("\"border\" [" + std::to_string(int(b.x)) + ", " + std::to_string(int(b.y)) + ", " +
                     std::to_string(int(b.z)) + ", " + std::to_string(int(b.w)) + "] is larger than " +
                     img.sprite.key + " (" + std::to_string(bm.width) + " x " + std::to_string(bm.height) +
                     " pixels)");
    });
}

}  // namespace tb
