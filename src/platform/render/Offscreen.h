#pragma once
// Headless OpenGL 3.3 core, or OpenGL ES 3.0, through EGL's surfaceless platform: no X server, no
// window. Frames are drawn into a framebuffer object owned here. One context per process is the
// expected use; a test may hold one of each kind and switch between them with makeCurrent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tb {

class OffscreenContext {
  public:
    // A current context with a width x height colour + depth framebuffer, or nullptr with the
    // reason in `error` (no EGL, no surfaceless platform, no GL 3.3 core or, with `gles`, no
    // OpenGL ES 3.0).
    static std::unique_ptr<OffscreenContext> create(int width, int height, std::string* error = nullptr,
                                                    bool gles = false);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    void makeCurrent();
    bool gles() const { return gles_; }
    // Reallocates the framebuffer's storage; its name stays the same.
    void resize(int width, int height);
    unsigned framebuffer() const { return fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    OffscreenContext() = default;
    void bindApi() const;
    void* display_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// Writes RGBA8 pixels (bottom row first, as GL reads them) to a PNG file, top row first.
// False when the file cannot be written.
bool writePng(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height);

}  // namespace tb
