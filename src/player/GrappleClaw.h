#pragma once
// The grapple's claw, on the hook hand: while the rope is drawn the claw rides the rope's far end,
// pointing along it, so it is seen biting the target; otherwise it rests at its parent's origin,
// the launcher's tip. Placed in the hand's inverse-kinematics pass, after the hand's animation
// and every frame step have moved the rig, so nothing drags it off the end afterwards.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class GameObject;
class LineRenderer;

class GrappleClaw : public Component {
  public:
    Ref<LineRenderer> rope;  // the grapple line the claw ends
    Ref<GameObject> claw;

    void onAnimatorIk(int layer) override;
};

}  // namespace tb
