#pragma once
// Base of everything drawn on a canvas (images, texts). A graphic with raycastTarget is what
// the event system hit-tests: the touch lands on the topmost one whose rectangle holds it.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class RectTransform;

class Graphic : public Component {
  public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    // The colour to draw: own colour with its alpha multiplied by the canvas groups above.
    Color drawColor() const;
    RectTransform* rectTransform() const;
};

}  // namespace tb
