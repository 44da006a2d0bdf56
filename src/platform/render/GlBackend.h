#pragma once
// OpenGL 3.3 core backend. Needs a current context when constructed, drawing and destroyed.
// The scene is drawn flat-shaded into a framebuffer at render scale, optionally with a
// directional shadow map within the shadow distance, then scaled up into the output with the
// chromatic-aberration pass, and the interface layer drawn on top at full size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderBackend.h"

namespace tb {

class GlBackend : public RenderBackend {
  public:
    // Throws std::runtime_error when shaders do not build (the message holds the log).
    GlBackend();
    ~GlBackend() override;

    bool wantsDrawLists() const override { return true; }
    const char* name() const override { return "gl"; }
    void drawFrame(const RenderFrame& frame) override;

    // Framebuffer object the frames land in (0: the window's); its size is the frame size.
    void setOutput(unsigned framebuffer) { output_ = framebuffer; }
    unsigned output() const { return output_; }

    // RGBA8 pixels of the output, bottom row first.
    std::vector<uint8_t> readPixels(int width, int height) const;

    // Size the scene was last drawn at (render scale applied), for tests and diagnostics.
    int sceneWidth() const;
    int sceneHeight() const;
    // Renderer string of the context, such as "llvmpipe".
    static std::string rendererName();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    unsigned output_ = 0;
};

}  // namespace tb
