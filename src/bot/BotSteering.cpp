/*
 * Pure conversions between world directions, view angles and the two thumb inputs, with no state
 * kept from one call to the next. Yaw is measured from +z towards +x, and pitch grows downwards,
 * hence the minus signs on y.
 */
#include "bot/BotSteering.h"

#include <cmath>

namespace tb {

ViewAngles anglesOf(vec3 d) {
    const float len = glm::length(d);
    if (len < 1e-6f) return {};
    d /= len;
    // Rounding can leave y just beyond 1, where asin gives NaN; the clamp prevents that.
    return {glm::degrees(std::atan2(d.x, d.z)), glm::degrees(-std::asin(glm::clamp(d.y, -1.0f, 1.0f)))};
}

vec3 directionOf(ViewAngles a) {
    const float y = glm::radians(a.yaw), p = glm::radians(a.pitch);
    return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

float angleDifference(float a, float b) {
    // 10 - 350 gives -340, which the wrap below turns into 20: the short way round.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

vec2 stickTowards(vec3 from, vec3 to, float yaw, float deadZone) {
    vec2 flat(to.x - from.x, to.z - from.z);
    const float len = glm::length(flat);
    if (len <= deadZone) return vec2(0);
    flat /= len;
    const float y = glm::radians(yaw);
    const vec2 forward(std::sin(y), std::cos(y)), right(std::cos(y), -std::sin(y));
    return {glm::dot(flat, right), glm::dot(flat, forward)};
}

ViewAngles turnStep(ViewAngles view, ViewAngles goal, float dt, const TurnLimits& limits) {
    vec2 error(angleDifference(goal.yaw, view.yaw), goal.pitch - view.pitch);
    // The share stops at 1, so a long frame never overshoots. With an error of 90 degrees, dt
    // 0.02, smoothing 0.1 and rate 300, the share is 0.2 and the step 18, then cut to 6.
    vec2 step = error * glm::min(1.0f, dt / limits.smoothing);
    const float most = limits.rate * dt;
    const float len = glm::length(step);
    if (len > most) step *= most / len;
    return {step.x, step.y};
}

vec2 lookDrag(ViewAngles turn, float sensitivity, float dt) {
    const float perPixel = sensitivity * dt;
    if (!(perPixel > 0)) return vec2(0);
    return {turn.yaw / perPixel, -turn.pitch / perPixel};
}

}  // namespace tb
