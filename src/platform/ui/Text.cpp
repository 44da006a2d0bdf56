/*
 * Registers the text element's fields and the names of its nine alignments, so that they can be
 * reached by name.
 */
#include "platform/ui/Text.h"

#include "platform/data/Registry.h"

// Each name is tied to its enumerator, not to its position; a new alignment needs its own pair
// here.
TB_ENUM(tb::TextAnchor, {"UpperLeft", tb::TextAnchor::UpperLeft},
        {"UpperCenter", tb::TextAnchor::UpperCenter}, {"UpperRight", tb::TextAnchor::UpperRight},
        {"MiddleLeft", tb::TextAnchor::MiddleLeft}, {"MiddleCenter", tb::TextAnchor::MiddleCenter},
        {"MiddleRight", tb::TextAnchor::MiddleRight}, {"LowerLeft", tb::TextAnchor::LowerLeft},
        {"LowerCenter", tb::TextAnchor::LowerCenter}, {"LowerRight", tb::TextAnchor::LowerRight})

namespace tb {

TB_REGISTER(Text) {
    t.field("text", &Text::text);
    t.field("color", &Text::color);
    t.field("raycastTarget", &Text::raycastTarget);
    // Goes through setEnabled, so a write by name takes the same path as a call from code.
    t.property<bool>(
        "enabled", [](const Text& c) { return c.enabled(); }, [](Text& c, bool e) { c.setEnabled(e); });
    t.field("fontSize", &Text::fontSize);
    t.field("alignment", &Text::alignment);
}

}  // namespace tb
