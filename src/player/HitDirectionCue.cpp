#include "player/HitDirectionCue.h"

#include <algorithm>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "player/PlayerController.h"

namespace tb {

namespace {
// Cosine of the angle off an edge's direction below which that edge stays dark: a hit 45 degrees
// off lights two edges about equally, one from straight ahead lights only the top.
constexpr float kEdgeCutoff = 0.3f;

void show(Image* edge, Color c, float strength) {
    if (!edge) return;
    c.a *= strength;
    edge->color = c;
}
}  // namespace

vec4 HitDirectionCue::edgeWeights(vec3 viewForward, vec3 towardSource) {
    // On the ground plane: a hit from above or below still shows from its side.
    vec2 f(viewForward.x, viewForward.z), d(towardSource.x, towardSource.z);
    if (glm::length(f) < 1e-4f || glm::length(d) < 1e-4f) return vec4(0);
    f = glm::normalize(f);
    d = glm::normalize(d);
    const vec2 right(f.y, -f.x);  // yaw +90 degrees turns forward +z into right +x
    const float ahead = glm::dot(d, f), side = glm::dot(d, right);
    auto weight = [](float c) { return std::clamp((c - kEdgeCutoff) / (1 - kEdgeCutoff), 0.0f, 1.0f); };
    return {weight(ahead), weight(-ahead), weight(-side), weight(side)};
}

void HitDirectionCue::onFrame() {
    const PlayerController* p = player.get();
    if (!p) return;
    if (p->sourcedHits() != seenHits_) {
        seenHits_ = p->sourcedHits();
        from_ = p->lastHitFrom();
        age_ = 0;
    } else {
        age_ += engine().time.deltaTime;
    }
    float strength = 0;
    if (age_ < holdTime + fadeTime)
        strength = age_ <= holdTime ? 1 : 1 - (age_ - holdTime) / std::max(fadeTime, 1e-4f);
    // Between hits the edges stay out: nothing to write until the next one.
    if (strength <= 0 && !lit_) return;
    lit_ = strength > 0;
    vec4 w(0);
    if (strength > 0) {
        const Camera* view = p->MainCamera.get();
        const Transform& eye = view ? view->transform() : p->transform();
        w = edgeWeights(eye.forward(), from_ - p->transform().position()) * strength;
    }
    show(front.get(), cueColor, w.x);
    show(back.get(), cueColor, w.y);
    show(left.get(), cueColor, w.z);
    show(right.get(), cueColor, w.w);
}

TB_REGISTER(HitDirectionCue) {
    t.field("player", &HitDirectionCue::player);
    t.field("front", &HitDirectionCue::front);
    t.field("back", &HitDirectionCue::back);
    t.field("left", &HitDirectionCue::left);
    t.field("right", &HitDirectionCue::right);
    t.field("cueColor", &HitDirectionCue::cueColor);
    auto seconds = [](const float& v) { return std::string(v >= 0 && v <= 10 ? "" : "must lie in 0..10 s"); };
    t.field("holdTime", &HitDirectionCue::holdTime).validated(seconds);
    t.field("fadeTime", &HitDirectionCue::fadeTime).validated(seconds);
}

}  // namespace tb
