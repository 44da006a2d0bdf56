/*
 * Computes the draw colour afresh at each call: own alpha 0.8 under two groups of 0.5 gives 0.2.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

namespace tb {

Color Graphic::drawColor() const {
    Color c = color;
    c.a *= CanvasGroup::effectiveAlpha(gameObject());
    return c;
}

RectTransform* Graphic::rectTransform() const { return gameObject().getComponent<RectTransform>(); }

}  // namespace tb
