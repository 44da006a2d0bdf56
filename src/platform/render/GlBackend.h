#pragma once
// OpenGL backend for OpenGL 3.3 core, OpenGL ES 3.0 and WebGL 2 alike: which one it is comes from
// the context current when it is constructed. It needs that context current when constructed,
// drawing and destroyed.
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

    // The first OpenGL error raised since the last call, GL_NO_ERROR (0) when none; the others
    // queued with it are dropped. A call outside the context's API shows up here.
    unsigned takeError() const;
    // True when the context is OpenGL ES or WebGL, whose shader dialect the shaders were built in.
    bool isEs() const;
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
