#include "platform/render/NineSlice.h"

#include <algorithm>

namespace tb {

std::array<SlicePiece, 9> nineSlice(vec2 min, vec2 max, vec2 spriteSize, vec4 border, float scale) {
    const vec2 size = glm::max(max - min, vec2(0));
    border = glm::max(border, vec4(0));
    vec4 px = border * std::max(scale, 0.0f);
    // A rectangle too small for its corners shrinks all four by one factor, so they stay round.
    const float sumX = px.x + px.z, sumY = px.y + px.w;
    float shrink = 1;
    if (sumX > size.x) shrink = std::min(shrink, size.x / sumX);
    if (sumY > size.y) shrink = std::min(shrink, size.y / sumY);
    px *= shrink;
    const vec2 s = glm::max(spriteSize, vec2(1e-6f));
    const float x[4] = {min.x, min.x + px.x, min.x + size.x - px.z, min.x + size.x};
    const float y[4] = {min.y, min.y + px.y, min.y + size.y - px.w, min.y + size.y};
    const float u[4] = {0, border.x / s.x, 1 - border.z / s.x, 1};
    // The picture's rows run top down, the rectangle's bottom up.
    const float v[4] = {1, 1 - border.y / s.y, border.w / s.y, 0};
    std::array<SlicePiece, 9> out;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[size_t(row * 3 + col)] = {
                {x[col], y[row]}, {x[col + 1], y[row + 1]}, {u[col], v[row]}, {u[col + 1], v[row + 1]}};
    return out;
}

}  // namespace tb
