/*
 * Finds the main camera and converts between world space and screen pixels. worldToScreenPoint
 * goes through viewMatrix and projectionMatrix, while screenToWorldPoint computes the way back
 * directly from the field of view and the aspect; screenPointToRay builds on it. Both directions
 * clamp the field of view to the same range, which has to stay alike for them to remain inverses.
 * At the end the fields are registered by name, some with limits.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace tb {

Camera* Camera::main(Engine& engine) {
    // Walks the objects directly: called every frame by game code, so no list is built.
    for (auto& go : engine.objects()) {
        if (go->destroyed() || go->tag != "MainCamera" || !go->activeInHierarchy()) continue;
        for (auto& c : go->components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && !cam->destroyed() && cam->enabled())
                return cam;
    }
    return nullptr;
}

// At least 1, so a zero-sized screen cannot make aspect or the pixel conversions divide by zero.
int Camera::pixelWidth() const { return std::max(1, engine().screenWidth); }
int Camera::pixelHeight() const { return std::max(1, engine().screenHeight); }
float Camera::aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

glm::mat4 Camera::viewMatrix() const {
    // Camera space keeps +z forward; OpenGL looks down -z, so flip z after the inverse pose.
    glm::mat4 pose =
        glm::translate(glm::mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
    return glm::scale(glm::mat4(1), vec3(1, 1, -1)) * glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix() const { return projectionMatrix(aspect()); }

glm::mat4 Camera::projectionMatrix(float a) const {
    // The clamps keep the matrix finite: a zero near plane becomes 0.0001, and a far plane at or
    // before the near one moves just past it.
    float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    float n = std::max(nearClip, 1e-4f);
    float f = std::max(farClip, n * 1.001f);
    return glm::perspective(glm::radians(fov), a, n, f);
}

vec3 Camera::worldToScreenPoint(vec3 world) const {
    vec4 eye = viewMatrix() * vec4(world, 1);
    vec4 clip = projectionMatrix() * eye;
    // Eye space looks down -z, so a point 5 units ahead has eye.z = -5 and depth 5.
    float depth = -eye.z;
    // A point in the camera's own plane has no projection; the screen centre stands in for it.
    if (std::abs(clip.w) < 1e-12f) return {pixelWidth() * 0.5f, pixelHeight() * 0.5f, depth};
    vec2 ndc = vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * pixelWidth(), (ndc.y * 0.5f + 0.5f) * pixelHeight(), depth};
}

vec3 Camera::screenToWorldPoint(vec3 screen) const {
    float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    vec2 ndc(screen.x / pixelWidth() * 2 - 1, screen.y / pixelHeight() * 2 - 1);
    // On an 800 x 600 screen with a 90 degree view, pixel (800, 300) at z = 10 gives ndc (1, 0)
    // and local (13.33, 0, 10).
    vec3 local(ndc.x * tanHalf * aspect() * screen.z, ndc.y * tanHalf * screen.z, screen.z);
    return transform().position() + transform().rotation() * local;
}

Camera::Ray Camera::screenPointToRay(vec2 screen) const {
    vec3 nearPoint = screenToWorldPoint(vec3(screen, nearClip));
    return {nearPoint, glm::normalize(nearPoint - transform().position())};
}

TB_REGISTER(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
    t.field("renderPostProcessing", &Camera::renderPostProcessing);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("depth", &Camera::depth);
    t.field("sky", &Camera::sky);
    t.field("skyZenith", &Camera::skyZenith);
    t.field("skyHorizon", &Camera::skyHorizon);
    t.field("skyGround", &Camera::skyGround);
    t.field("sunGlow", &Camera::sunGlow).validated([](const float& v) {
        return v >= 0 && v <= 4 ? std::string() : "must be from 0 to 4";
    });
    t.field("fogStart", &Camera::fogStart).validated([](const float& v) {
        return v >= 0 && v <= 10000 ? std::string() : "must be from 0 to 10000 world units";
    });
    t.field("fogEnd", &Camera::fogEnd).validated([](const float& v) {
        return v > 0 && v <= 10000 ? std::string() : "must be above 0 and at most 10000 world units";
    });
    // Looks at the two fields together; equal values fail too.
    t.check([](const Camera& c, ReadContext& ctx) {
        if (c.fogEnd > c.fogStart) return;
        ReadContext::Scope s(ctx, "fogEnd");
        ctx.fail("must be beyond fogStart (" + std::to_string(c.fogStart) + ")");
    });
    t.property<bool>(
        "enabled", [](const Camera& c) { return c.enabled(); }, [](Camera& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
