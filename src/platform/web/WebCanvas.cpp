/*
 * Owns the WebGL context of one canvas and tracks its size and its loss. The browser's callbacks
 * only raise flags on this object and tell the page; the owner polls those flags, and
 * takeRestored() ends the lost state. The callbacks hold pointers to the flags, so they must be
 * removed before the object goes.
 */
#include "platform/web/WebCanvas.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace tb {

namespace {

EM_BOOL onLost(int, const void*, void* user) {
    auto* lost = static_cast<bool*>(user);
    *lost = true;
    EM_ASM({
        if (Module.tbContextLost) Module.tbContextLost();
    });
    return EM_TRUE;  // asks the browser to restore it
}

EM_BOOL onRestored(int, const void*, void* user) {
    auto* restored = static_cast<bool*>(user);
    *restored = true;
    EM_ASM({
        if (Module.tbContextRestored) Module.tbContextRestored();
    });
    return EM_TRUE;
}

}  // namespace

WebCanvas::~WebCanvas() {
    // Removed first, since they point at lost_ and restored_ in this object.
    emscripten_set_webglcontextlost_callback(selector_.c_str(), nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(selector_.c_str(), nullptr, EM_FALSE, nullptr);
    if (context_) emscripten_webgl_destroy_context(context_);
}

bool WebCanvas::open(std::string* error) {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;
    a.premultipliedAlpha = EM_FALSE;
    a.preserveDrawingBuffer = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(selector_.c_str(), &a);
    // Failure comes back as zero or a negative code; storing 0 keeps the destructor from
    // destroying a context that never existed.
    if (context_ <= 0) {
        if (error) *error = "this browser gives no WebGL 2 context";
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    emscripten_set_webglcontextlost_callback(selector_.c_str(), &lost_, EM_FALSE, onLost);
    emscripten_set_webglcontextrestored_callback(selector_.c_str(), &restored_, EM_FALSE, onRestored);
    fitToPage();
    return true;
}

bool WebCanvas::fitToPage() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
    double ratio = emscripten_get_device_pixel_ratio();
    // A 390 x 844 canvas at ratio 3 gets 1170 x 2532 pixels. A collapsed canvas measures 0 and is
    // held at 1, so no size is ever zero.
    int w = std::max(1, int(std::lround(cssW * ratio))), h = std::max(1, int(std::lround(cssH * ratio)));
    cssWidth_ = std::max(1, int(std::lround(cssW)));
    cssHeight_ = std::max(1, int(std::lround(cssH)));
    // The CSS size is stored before this test because it can change while the pixel size does not.
    // Setting the element's size clears the canvas, so an unchanged one is left alone.
    if (w == width_ && h == height_) return false;
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(selector_.c_str(), w, h);
    return true;
}

bool WebCanvas::takeRestored() {
    if (!restored_) return false;
    restored_ = false;
    // Cleared here and not in the callback, so lost() stays true until the owner has taken the
    // restore.
    lost_ = false;
    emscripten_webgl_make_context_current(context_);
    return true;
}

std::string WebCanvas::rendererName() {
    // The text is the GL_VERSION string of the current context; glGetString gives null when it
    // fails.
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v ? v : "WebGL 2";
}

}  // namespace tb
