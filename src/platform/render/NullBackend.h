#pragma once
// Headless backend: touches no graphics API, counts frames and keeps the last frame's view state.
#include "platform/render/RenderBackend.h"

namespace tb {

class NullBackend : public RenderBackend {
  public:
    bool wantsDrawLists() const override { return false; }
    const char* name() const override { return "null"; }
    void drawFrame(const RenderFrame& frame) override {
        ++framesDrawn_;
        hadCamera = frame.hasCamera;
        fieldOfView = frame.fieldOfView;
        postProcessing = frame.postProcessing;
        chromaticAberration = frame.chromaticAberration;
        renderScale = frame.settings.renderScale;
    }

    bool hadCamera = false;
    float fieldOfView = 0;
    bool postProcessing = false;
    float chromaticAberration = 0;
    float renderScale = 1;
};

}  // namespace tb
