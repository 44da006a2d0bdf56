#pragma once
// OpenGL backend for OpenGL 3.3 core, OpenGL ES 3.0 and WebGL 2 alike: which one it is comes from
// the context current when it is constructed. It needs that context current when constructed,
// drawing and destroyed.
// The scene's meshes are drawn instanced, a call per run of one mesh, with the faces turned away
// culled, optionally with a directional shadow map of the frame's casters within the shadow
// distance. At render scale one without chromatic aberration they go straight into the output;
// otherwise into a framebuffer at render scale, scaled up into the output by the post pass. The
// interface layer is drawn on top at full size.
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

    // What the last frame asked of the GPU, and the memory the backend holds there.
    struct FrameStats {
        int drawCalls = 0;         // draw calls of every pass
        int shadowDrawCalls = 0;   // of which in the shadow pass
        int64_t triangles = 0;     // triangles submitted, every instance counted
        int64_t gpuBytes = 0;      // buffers, textures and render buffers held
        int shadowMapSize = 0;     // texels per side of the shadow map held, 0 when none
        bool sceneTarget = false;  // the scene was drawn into an offscreen target, then copied out
        bool postPass = false;     // the full-screen post-processing pass ran
    };
    const FrameStats& frameStats() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    unsigned output_ = 0;
};

}  // namespace tb
