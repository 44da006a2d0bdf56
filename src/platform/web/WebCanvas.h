#pragma once
// The page's canvas with its WebGL 2 context (OpenGL ES 3.0 underneath). The canvas fills the
// page's safe area (the page's style keeps it clear of notches); its drawing buffer follows the
// CSS size times the device's pixel ratio, so a rotation or resize reshapes the frame. Phones drop
// WebGL contexts under memory pressure: the loss is noticed, drawing stops, and the owner rebuilds
// its renderer once the browser restores the context.
#include <string>

namespace tb {

class WebCanvas {
  public:
    explicit WebCanvas(std::string selector = "#canvas") : selector_(std::move(selector)) {}
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Creates the context and makes it current; false with the reason in `error`.
    bool open(std::string* error = nullptr);
    const std::string& selector() const { return selector_; }

    // Matches the drawing buffer to the CSS size times the pixel ratio; true when it changed.
    bool fitToPage();
    int width() const { return width_; }
    int height() const { return height_; }
    int cssWidth() const { return cssWidth_; }
    int cssHeight() const { return cssHeight_; }

    bool lost() const { return lost_; }
    // True once after a restore, when the renderer must be built again on the new context.
    bool takeRestored();
    static std::string rendererName();

  private:
    std::string selector_;
    int context_ = 0;
    int width_ = 0, height_ = 0, cssWidth_ = 0, cssHeight_ = 0;
    bool lost_ = false, restored_ = false;
};

}  // namespace tb
