#pragma once
// A font baked into a single-channel glyph atlas, and text layout into pixel quads. No graphics
// API here: the GL backend uploads `pixels` and draws the quads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace tb {

class FontAtlas {
  public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr float kBakeSize = 48;  // pixels; other sizes are scaled from it

    // Bakes printable ASCII and Latin-1. Returns false (and leaves the atlas empty) when the
    // file cannot be read or is not a font.
    bool load(const std::string& ttfPath, std::string* error = nullptr);
    bool loaded() const { return !pixels.empty(); }

    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // coverage, row 0 at the top

    struct Quad {
        vec2 min, max;      // pixels, y up
        vec2 uvMin, uvMax;  // atlas coordinates at min and at max (atlas v grows downwards)
    };
    // Lays `text` (UTF-8, '\n' breaks lines) out inside the rectangle [rectMin, rectMax] (y up)
    // at `size` pixels, aligned by alignX / alignY (-1, 0, 1). Appends to `out`.
    void layout(std::string_view text, float size, vec2 rectMin, vec2 rectMax, int alignX, int alignY,
                std::vector<Quad>& out) const;
    // Width in pixels of the widest line and the total height.
    vec2 measure(std::string_view text, float size) const;

  private:
    struct Glyph {
        float x0, y0, x1, y1;  // offsets from the pen at the baseline, baked pixels, y down
        float u0, v0, u1, v1;
        float advance;
    };
    const Glyph* glyph(uint32_t codepoint) const;
    float lineWidth(std::string_view line, float scale) const;
    std::vector<Glyph> glyphs_;                     // codepoints 32..255; index = codepoint - 32
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // baked pixels
};

}  // namespace tb
