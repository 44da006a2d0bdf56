#pragma once
// An axis-aligned rectangle in screen pixels, origin bottom-left.
#include "platform/core/Math.h"

namespace tb {

struct Rect {
    vec2 min{0};
    vec2 max{0};

    vec2 size() const { return max - min; }
    vec2 centre() const { return (min + max) * 0.5f; }
    // Half-open, so two elements that share an edge never both claim a point on it.
    bool contains(vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tb
