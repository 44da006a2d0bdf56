#pragma once
// A coloured rectangle, optionally textured by a sprite, filled only in part (bars, timers) or
// sliced (a rounded picture whose corners keep their size however wide the rectangle is).
#include "platform/geometry/SpriteRef.h"
#include "platform/ui/Graphic.h"

namespace tb {

enum class ImageType { Simple, Filled, Sliced };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
  public:
    SpriteRef sprite;  // image file under data/, multiplied by the colour; empty for a plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;         // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 bottom,
                                // 1 right, 2 top, 3 left
    bool fillClockwise = true;  // Radial only
    // Sliced: left, bottom, right, top widths of the sprite's corners in sprite pixels, each drawn
    // as that many interface pixels (scaled by the canvas); the rest stretches.
    vec4 border{0};

    // 0..1 of the rectangle shown when Filled; values outside are clamped on the way in.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0 : clamp01(f); }

  private:
    float fillAmount_ = 1;
};

}  // namespace tb
