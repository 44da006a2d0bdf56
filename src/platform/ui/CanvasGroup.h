#pragma once
// Opacity and touch behaviour of an object and everything below it. Nested groups multiply
// their alpha and AND their flags; disabled groups count for nothing.
#include "platform/core/Component.h"

namespace tb {

class CanvasGroup : public Component {
  public:
    float alpha = 1;             // 0..1, multiplies the colour alpha of every graphic below
    bool interactable = true;    // sliders and toggles below accept input
    bool blocksRaycasts = true;  // elements below receive touches

    // The combined values for an object, through every enabled group on it and its ancestors.
    static float effectiveAlpha(const GameObject& go);
    static bool effectiveInteractable(const GameObject& go);
    static bool effectiveBlocksRaycasts(const GameObject& go);
};

}  // namespace tb
