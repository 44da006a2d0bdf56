#pragma once
// Shows from which side the last hit with a known source came: a red glow at the screen edge
// toward the attacker, weighted over the four edges by the angle, relative to where the player
// looks now (turning toward the attacker moves the glow to the top), fading out after the hit.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class Image;
class PlayerController;

class HitDirectionCue : public Component {
  public:
    Ref<PlayerController> player;         // whose hits are shown and whose camera gives the view
    Ref<Image> front, back, left, right;  // the edge glows: top, bottom, left and right of the screen
    Color cueColor{0.9f, 0.06f, 0.04f, 0.85f};
    float holdTime = 0.2f;  // seconds at full strength after a hit
    float fadeTime = 0.8f;  // seconds of fading out after that

    // Strength of each edge for a hit from `towardSource` (world, any length) seen by a view
    // looking along `viewForward`: front, back, left, right, each 0..1.
    static vec4 edgeWeights(vec3 viewForward, vec3 towardSource);

    void onFrame() override;

  private:
    int seenHits_ = 0;
    float age_ = 1e9f;  // seconds since the hit shown
    bool lit_ = true;   // an edge may be showing: cleared once all four are put out
    vec3 from_{0};
};

}  // namespace tb
