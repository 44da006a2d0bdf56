#pragma once
// A coloured rectangle, optionally textured by a sprite and filled only in part (bars, timers).
#include "platform/geometry/SpriteRef.h"
#include "platform/ui/Graphic.h"

namespace tb {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
  public:
    SpriteRef sprite;  // image file under data/, multiplied by the colour; empty for a plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;         // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 bottom,
                                // 1 right, 2 top, 3 left
    bool fillClockwise = true;  // Radial only

    // 0..1 of the rectangle shown when Filled; values outside are clamped on the way in.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0 : clamp01(f); }

  private:
    float fillAmount_ = 1;
};

}  // namespace tb
