/*
 * Keeps a trail as a ring buffer of timed positions, oldest at start_, so adding and expiring
 * points moves no memory.
 */
#include "platform/render/TrailRenderer.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderSystem.h"

namespace tb {

void TrailRenderer::sample(double now) {
    // Expiry runs before the emitting test, so a trail that stopped emitting still fades out.
    while (count_ > 0 && now - point(0).birth > double(time)) {
        start_ = (start_ + 1) % kMaxPoints;
        --count_;
    }
    if (!emitting) return;
    vec3 p = transform().position();
    if (count_ > 0 && glm::distance(point(count_ - 1).position, p) < minVertexDistance) return;
    // Dropping the oldest point frees the slot written next: start 0 with 128 points becomes start
    // 1 with 127, and (1 + 127) % 128 is slot 0.
    if (count_ == kMaxPoints) {
        start_ = (start_ + 1) % kMaxPoints;
        --count_;
    }
    points_[size_t((start_ + count_) % kMaxPoints)] = {p, now};
    ++count_;
}

void TrailRenderer::onEnable() { engine().system<RenderSystem>().add(this); }
void TrailRenderer::onDisable() { engine().system<RenderSystem>().remove(this); }

TB_REGISTER(TrailRenderer) {
    t.field("time", &TrailRenderer::time);
    t.field("width", &TrailRenderer::width);
    t.field("minVertexDistance", &TrailRenderer::minVertexDistance);
    t.field("emitting", &TrailRenderer::emitting);
    t.field("color", &TrailRenderer::color);
    t.field("endColor", &TrailRenderer::endColor);
    t.method("Clear", &TrailRenderer::clear);
    t.property<bool>(
        "enabled", [](const TrailRenderer& c) { return c.enabled(); },
        [](TrailRenderer& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
