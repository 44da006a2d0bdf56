#pragma once
// A line or block of text drawn inside its rectangle.
#include <string>

#include "platform/ui/Graphic.h"

namespace tb {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
  public:
    std::string text;
    int fontSize = 14;  // pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
};

}  // namespace tb
