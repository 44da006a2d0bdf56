#pragma once
// Everything a backend needs to draw one frame, gathered by the RenderSystem. The lists point
// at live components and stay valid only during RenderBackend::drawFrame.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/geometry/Mesh.h"
#include "platform/render/RenderSettings.h"

namespace tb {

class MeshRenderer;
class SkinnedMeshRenderer;
class LineRenderer;
class ParticleSystem;
class TrailRenderer;
struct Bitmap;

struct RenderFrame {
    int32_t frameNumber = 0;
    int width = 1, height = 1;  // output pixels

    // Camera. Without one the frame is only cleared to the background colour.
    bool hasCamera = false;
    glm::mat4 view{1}, projection{1};
    vec3 cameraPosition{0};
    vec3 cameraForward{0, 0, 1};
    float fieldOfView = 60;
    Color background{0, 0, 0, 1};
    // The camera's gradient sky and distance fog; without a sky the background is flat and unfogged.
    bool sky = false;
    Color skyZenith, skyHorizon, skyGround;
    float sunGlow = 0;
    float fogStart = 0, fogEnd = 0;

    // Post-processing: effective strengths after the camera switch and volume weight.
    bool postProcessing = false;
    float chromaticAberration = 0;

    // Lighting: direction the light travels, world space.
    vec3 lightDirection{0.3f, -1, 0.5f};
    Color lightColor{1, 1, 1, 1};
    bool lightShadows = false;
    Color ambient{0.35f, 0.37f, 0.42f, 1};

    RenderSettings settings;

    struct MeshDraw {
        glm::mat4 model;
        const std::shared_ptr<Mesh>* mesh;  // the MeshFilter's pointer
        const MeshRenderer* renderer;
    };
    std::vector<MeshDraw> meshes;         // inside the camera's view
    std::vector<MeshDraw> shadowCasters;  // casting shadows onto what the camera sees
    // Skinned meshes, their palettes made for this frame (SkinnedMeshRenderer::palette).
    std::vector<const SkinnedMeshRenderer*> skinned;
    std::vector<const SkinnedMeshRenderer*> skinnedShadowCasters;
    // World to the shadow map's clip space; meaningful when shadowCasters is filled.
    glm::mat4 lightViewProj{1};
    int shadowMapSize = 0;  // texels per side, 0 when no shadows are drawn
    std::vector<const LineRenderer*> lines;
    std::vector<const ParticleSystem*> particles;
    std::vector<const TrailRenderer*> trails;

    // Interface layer, in drawing order, in output pixels with the origin bottom-left.
    struct UiRect {
        vec2 min, max;
        Color color;
        // Fill: the part of the rectangle drawn, 0..1, growing from `fillOrigin`.
        float fill = 1;
        int fillOrigin = 0;  // 0 left, 1 bottom, 2 right, 3 top; radial: 0 bottom, 1 right, 2 top, 3 left
        // Radial fill: a pie sweeping from the middle of the origin side around the centre.
        bool radial = false;
        bool clockwise = true;
        const Bitmap* sprite = nullptr;  // sampled over the whole rectangle times the colour
        // Sliced sprite: corner widths (left, bottom, right, top) in sprite pixels, drawn at
        // `borderScale` output pixels each; all zero draws the sprite stretched.
        vec4 border{0};
        float borderScale = 1;
    };
    struct UiText {
        vec2 min, max;
        Color color;
        std::string_view text;
        float fontSize = 24;  // pixels
        int alignX = 0;       // -1 left, 0 centre, 1 right
        int alignY = 0;       // -1 bottom, 0 centre, 1 top
    };
    struct UiItem {
        bool isText;
        size_t index;  // into uiRects or uiTexts
    };
    std::vector<UiRect> uiRects;
    std::vector<UiText> uiTexts;
    std::vector<UiItem> uiOrder;

    void clearLists() {
        meshes.clear();
        shadowCasters.clear();
        skinned.clear();
        skinnedShadowCasters.clear();
        lines.clear();
        particles.clear();
        trails.clear();
        uiRects.clear();
        uiTexts.clear();
        uiOrder.clear();
    }
};

}  // namespace tb
