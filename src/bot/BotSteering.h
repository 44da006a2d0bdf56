#pragma once
// The bot's thumbs as pure functions: which way to push the joystick to walk towards a point,
// and how far to drag the look-pad this frame to turn towards one, no faster than a thumb turns.
#include "platform/core/Math.h"

namespace tb {

struct ViewAngles {
    float yaw = 0;    // degrees, positive turns right (heading of +z is 0)
    float pitch = 0;  // degrees, positive looks down
};

// The heading and pitch of a direction.
ViewAngles anglesOf(vec3 direction);
// The direction of a heading and pitch.
vec3 directionOf(ViewAngles angles);
// a - b wrapped into -180..180 degrees.
float angleDifference(float a, float b);

// The joystick's push (x right, y forwards, length at most 1) that walks from `from` towards
// `to` for a body heading `yaw`; zero when they stand within `deadZone` metres on the ground.
vec2 stickTowards(vec3 from, vec3 to, float yaw, float deadZone = 0.05f);

struct TurnLimits {
    float rate = 300;        // degrees per second at most
    float smoothing = 0.1f;  // seconds: the share of the error closed per second is 1 / smoothing
};
// The turn (degrees of yaw and pitch) to make this frame of `dt` seconds from `view` towards
// `goal`: a share of the error, cut to the turn rate along the turn's own direction.
ViewAngles turnStep(ViewAngles view, ViewAngles goal, float dt, const TurnLimits& limits);

// The look-pad drag in pixels that turns the view by `turn` this frame, for a look of
// `sensitivity` degrees per pixel per second: yaw follows x, and dragging up looks up.
vec2 lookDrag(ViewAngles turn, float sensitivity, float dt);

}  // namespace tb
