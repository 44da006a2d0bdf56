#pragma once
// A view into the scene. Camera space: +x right, +y up, +z forward (the object's forward axis).
// The screen is the engine's screenWidth x screenHeight pixels with the origin bottom-left.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class Engine;

class Camera : public Component {
  public:
    float fieldOfView = 60;            // vertical, degrees
    float nearClip = 0.3f;             // world units
    float farClip = 1000;              // world units
    bool renderPostProcessing = true;  // this camera's post-processing switch
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    float depth = 0;  // when several cameras are live, the highest depth draws
    // A gradient sky in place of the flat background: the ground colour below the horizon, the
    // horizon colour at it, the zenith colour overhead, and a glow toward the sun (0 none).
    bool sky = false;
    Color skyZenith{0.24f, 0.44f, 0.78f, 1};
    Color skyHorizon{0.74f, 0.8f, 0.86f, 1};
    Color skyGround{0.36f, 0.38f, 0.4f, 1};
    float sunGlow = 1;
    // Distance fog toward the horizon colour, in world units from the camera; drawn with the sky.
    float fogStart = 40;
    float fogEnd = 160;

    // The active, enabled camera on the first active object tagged "MainCamera", or nullptr.
    static Camera* main(Engine& engine);

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    glm::mat4 viewMatrix() const;  // world to OpenGL eye space (looking down -z)
    glm::mat4 projectionMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;

    // Pixels from the bottom-left corner; z is the distance in front of the camera along its
    // forward axis in world units (negative behind it).
    vec3 worldToScreenPoint(vec3 world) const;
    // World position of a screen point (pixels) at distance z in front of the camera.
    vec3 screenToWorldPoint(vec3 screen) const;
    // A ray from the camera through a screen point: origin on the near plane, unit direction.
    struct Ray {
        vec3 origin;
        vec3 direction;
    };
    Ray screenPointToRay(vec2 screen) const;
};

}  // namespace tb
