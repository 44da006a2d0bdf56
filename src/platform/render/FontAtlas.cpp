/*
 * Bakes a font's glyphs at one size into a single-channel bitmap and turns strings into textured
 * rectangles by scaling the baked metrics. Loading fills the bitmap, the glyph table and the line
 * metrics; a failed load empties the first two. Measuring and layout walk UTF-8 text through the
 * same decoder and glyph lookup, so the widths used for alignment match the pen's travel. Baked
 * offsets have y down and the output has y up, which is why layout subtracts them from the
 * baseline.
 */
#include "platform/render/FontAtlas.h"

#include <fstream>
#include <iterator>

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace tb {

namespace {
constexpr int kFirst = 32, kLast = 255;

// Next code point of UTF-8 text; malformed bytes read as '?'.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    // The caller must pass i below s.size(). At least this one byte is consumed per call, so loops
    // over a text always end.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return '?';
    // The mask keeps the lead byte's payload bits. For the bytes C3 A9, extra is 1 and the mask
    // 0x1F, leaving 3; the next byte adds 41, so the result is 3 * 64 + 41 = 233.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed; the next call reads it as a fresh
        // start.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}
}  // namespace

bool FontAtlas::load(const std::string& path, std::string* error) {
    pixels.clear();
    glyphs_.clear();
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto failWith = [&](const std::string& m) {
        if (error) *error = path + ": " + m;
        pixels.clear();
        glyphs_.clear();
        return false;
    };
    if (ttf.empty()) return failWith("cannot read the font file");
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset)) return failWith("not a TrueType font");

    width = height = 1024;
    pixels.assign(size_t(width) * height, 0);
    std::vector<stbtt_packedchar> packed(kLast - kFirst + 1);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, pixels.data(), width, height, 0, 1, nullptr))
        return failWith("cannot pack glyphs");
    stbtt_PackSetOversampling(&pc, 1, 1);
    int ok =
        stbtt_PackFontRange(&pc, ttf.data(), offset, kBakeSize, kFirst, int(packed.size()), packed.data());
    stbtt_PackEnd(&pc);
    if (!ok) return failWith("glyphs do not fit the atlas");

    // A positive size given to the packer also means pixel height from ascent to descent, so
    // glyphs and line metrics share this scale.
    float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
    int a, d, g;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    ascent_ = a * scale;
    // Fonts store the descent as a negative number; it is kept positive so that a line's height is
    // a plain sum.
    descent_ = -d * scale;
    lineGap_ = g * scale;
    glyphs_.resize(packed.size());
    for (size_t i = 0; i < packed.size(); ++i) {
        auto& p = packed[i];
        glyphs_[i] = {p.xoff,
                      p.yoff,
                      p.xoff2,
                      p.yoff2,
                      p.x0 / float(width),
                      p.y0 / float(height),
                      p.x1 / float(width),
                      p.y1 / float(height),
                      p.xadvance};
    }
    return true;
}

const FontAtlas::Glyph* FontAtlas::glyph(uint32_t cp) const {
    if (glyphs_.empty()) return nullptr;
    // Control characters and anything past Latin-1 fall back to '?', entry 63 - 32 = 31.
    if (cp < uint32_t(kFirst) || cp > uint32_t(kLast)) cp = '?';
    return &glyphs_[cp - kFirst];
}

float FontAtlas::lineWidth(std::string_view line, float scale) const {
    float w = 0;
    for (size_t i = 0; i < line.size();)
        if (const Glyph* g = glyph(nextCodepoint(line, i))) w += g->advance * scale;
    return w;
}

vec2 FontAtlas::measure(std::string_view text, float size) const {
    float scale = size / kBakeSize;
    float w = 0;
    int lines = 1;
    size_t start = 0;
    // The loop includes i == text.size() so that the last line counts without a closing break.
    // Empty text measures as one line, and "a\n" as two.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            w = std::max(w, lineWidth(text.substr(start, i - start), scale));
            if (i < text.size()) ++lines;
            start = i + 1;
        }
    float lineHeight = (ascent_ + descent_ + lineGap_) * scale;
    // The gap belongs between lines, so the one after the last line is taken off again.
    return {w, lines * lineHeight - lineGap_ * scale};
}

void FontAtlas::layout(std::string_view text, float size, vec2 rectMin, vec2 rectMax, int alignX, int alignY,
                       std::vector<Quad>& out) const {
    if (glyphs_.empty() || text.empty() || size <= 0) return;
    float scale = size / kBakeSize;
    float lineHeight = (ascent_ + descent_ + lineGap_) * scale;
    vec2 total = measure(text, size);
    float top;  // y of the first line's top
    if (alignY > 0)
        top = rectMax.y;
    else if (alignY < 0)
        top = rectMin.y + total.y;
    else
        top = (rectMin.y + rectMax.y + total.y) * 0.5f;
    float baseline = top - ascent_ * scale;
    size_t start = 0;
    for (size_t end = 0; end <= text.size(); ++end) {
        if (end < text.size() && text[end] != '\n') continue;
        std::string_view line = text.substr(start, end - start);
        float w = lineWidth(line, scale);
        float x = alignX < 0 ? rectMin.x : alignX > 0 ? rectMax.x - w : (rectMin.x + rectMax.x - w) * 0.5f;
        for (size_t i = 0; i < line.size();) {
            const Glyph* g = glyph(nextCodepoint(line, i));
            if (!g) continue;
            // Glyphs without ink, such as the space, get no quad but still move the pen.
            if (g->x1 > g->x0)
                out.push_back({{x + g->x0 * scale, baseline - g->y1 * scale},
                               {x + g->x1 * scale, baseline - g->y0 * scale},
                               {g->u0, g->v1},
                               {g->u1, g->v0}});
            x += g->advance * scale;
        }
        baseline -= lineHeight;
        start = end + 1;
    }
}

}  // namespace tb
