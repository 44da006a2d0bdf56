/*
 * Maps an image's members to their keys in data, with the two enums written by name. The inherited
 * colour, touch flag and enabled state are registered here along with its own fields.
 */
#include "platform/ui/Image.h"

#include "platform/data/Registry.h"

TB_ENUM(tb::ImageType, {"Simple", tb::ImageType::Simple}, {"Filled", tb::ImageType::Filled})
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
    // Goes through the setter, so loaded values are limited too: 1.7 becomes 1 and NaN becomes 0.
    t.property<float>(
        "fillAmount", [](const Image& c) { return c.fillAmount(); },
        [](Image& c, float f) { c.setFillAmount(f); });
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillClockwise", &Image::fillClockwise);
}

}  // namespace tb
