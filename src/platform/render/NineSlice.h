#pragma once
// A sliced sprite's nine pieces: the corners keep their size, the edges stretch one way and the
// middle both, so a rounded picture fits a rectangle of any shape without bending its corners.
#include <array>

#include "platform/core/Math.h"

namespace tb {

struct SlicePiece {
    vec2 min, max;      // in the rectangle's pixels
    vec2 uvMin, uvMax;  // texture coordinates, v = 0 at the picture's top row
};

// Pieces in rows from the bottom (left, middle, right in each). `border` is left, bottom, right,
// top in sprite pixels and `scale` the output pixels one sprite pixel takes. A rectangle narrower
// or lower than its two borders shrinks all four corners by one factor until they fit, so no
// piece inverts and the corners keep their shape; pieces that come out empty have zero size.
std::array<SlicePiece, 9> nineSlice(vec2 min, vec2 max, vec2 spriteSize, vec4 border, float scale);

}  // namespace tb
