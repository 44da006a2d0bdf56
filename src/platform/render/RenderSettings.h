#pragma once
// Renderer quality knobs, one set per engine (engine.extension<RenderSettings>()). The settings
// code writes them; the GL backend and the play loop read them every frame.
#include <algorithm>

namespace tb {

struct RenderSettings {
    // Fraction of the output size the scene is drawn at before it is scaled up (0.1..1).
    float renderScale = 1;
    // Distance from the camera within which shadows are drawn, world units (pipeline value).
    float shadowDistance = 50;
    // The quality level's copy of the shadow distance; the pipeline value is the one drawn.
    float qualityShadowDistance = 50;
    // Texture resolution drop: 0 full size, 1 half, 2 quarter, 3 eighth.
    int textureDetailLimit = 0;
    // Frames per second the play loop aims at; 0 or less runs uncapped (vsync permitting).
    int targetFrameRate = 60;

    void setRenderScale(float s) { renderScale = std::clamp(s, 0.1f, 1.0f); }
    void setShadowDistance(float d) { shadowDistance = std::max(0.0f, d); }
    void setQualityShadowDistance(float d) { qualityShadowDistance = std::max(0.0f, d); }
    void setTextureDetailLimit(int l) { textureDetailLimit = std::clamp(l, 0, 3); }
    void setTargetFrameRate(int fps) { targetFrameRate = fps; }
};

}  // namespace tb
