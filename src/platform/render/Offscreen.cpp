/*
 * Brings up an OpenGL context without a window, gives it a framebuffer object to draw into, and
 * saves pixels as PNG. create works in a fixed order: display, client API, config, context, make
 * current, and only then the GL objects, since GL calls need a current context. A failure after
 * the display is initialised drops the half-built object, whose destructor releases what was made
 * so far. The destructor and makeCurrent bind the client API first, because the thread may be set
 * to the other kind.
 */
#include "platform/render/Offscreen.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tb {

namespace {
// eglGetError also resets the error, so this must run before another EGL call. The callers
// evaluate it as an argument of fail, ahead of the cleanup in the destructor.
std::string eglErrorText(const char* what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (EGL error 0x%04x)", unsigned(eglGetError()));
    return std::string(what) + buf;
}
}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height, std::string* error,
                                                           bool gles) {
    auto fail = [&](const std::string& m) -> std::unique_ptr<OffscreenContext> {
        if (error) *error = m;
        return nullptr;
    };
    // Client extensions are only queryable with EGL_NO_DISPLAY; without them there is no platform API.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExt) return fail("EGL is not available (no client extensions)");
    std::string ext = clientExt;
    if (ext.find("EGL_MESA_platform_surfaceless") == std::string::npos)
        return fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");

    EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) return fail(eglErrorText("no surfaceless EGL display"));
    EGLint major = 0, minor = 0;
    // Initialising an already initialised display is allowed and changes nothing, so a second
    // context can share it.
    if (!eglInitialize(dpy, &major, &minor)) return fail(eglErrorText("eglInitialize failed"));

    // From here on a failed return cleans up through the destructor, so display_ and gles_ are set
    // first: it does nothing without a display and picks the API by gles_. Handles still zero are
    // skipped.
    auto ctx = std::unique_ptr<OffscreenContext>(new OffscreenContext);
    ctx->display_ = dpy;
    ctx->gles_ = gles;
    if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API))
        return fail(eglErrorText(gles ? "EGL cannot bind OpenGL ES" : "EGL cannot bind desktop OpenGL"));

    // Surface type 0: any config, since nothing is ever drawn to an EGL surface.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    0,
                                    EGL_RENDERABLE_TYPE,
                                    gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed with no match, hence the count test. Without a config the context is
    // requested with EGL_NO_CONFIG_KHR, and its creation decides whether that works.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
    const EGLint desktopAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(dpy, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                          gles ? esAttribs : desktopAttribs);
    if (context == EGL_NO_CONTEXT)
        return fail(eglErrorText(gles ? "no OpenGL ES 3.0 context" : "no OpenGL 3.3 core context"));
    ctx->context_ = context;
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fail(eglErrorText("cannot make the surfaceless context current"));

    glGenFramebuffers(1, &ctx->fbo_);
    glGenRenderbuffers(1, &ctx->color_);
    glGenRenderbuffers(1, &ctx->depth_);
    ctx->resize(width, height);
    // resize leaves fbo_ bound, and that binding is what this check examines.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("the offscreen framebuffer is incomplete");
    return ctx;
}

OffscreenContext::~OffscreenContext() {
    auto dpy = static_cast<EGLDisplay>(display_);
    if (!dpy) return;
    if (context_) {
        bindApi();
        // The framebuffer name belongs to this context, so it has to be current before the
        // deletes; under another context the same number could name a different object.
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        // Released first, as EGL puts off destroying a context while it is current.
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(dpy, static_cast<EGLContext>(context_));
    }
    // The display stays initialised for the process: terminating it unloads the driver, which
    // leaves its own allocations behind as leaks.
    eglReleaseThread();
}

// The bound client API is per thread, and a context is made current (and released) under its own.
void OffscreenContext::bindApi() const { eglBindAPI(gles_ ? EGL_OPENGL_ES_API : EGL_OPENGL_API); }

void OffscreenContext::makeCurrent() {
    bindApi();
    eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                   static_cast<EGLContext>(context_));
}

// Needs this context current and leaves fbo_ bound; the viewport is not changed. Sizes below 1
// become 1, so a request for 0 x 720 allocates 1 x 720.
void OffscreenContext::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

bool writePng(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height) {
    // A buffer longer than needed is accepted and its tail ignored. The product is taken in size_t
    // so that large sizes do not overflow int.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height) * 4) return false;
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> topDown(stride * size_t(height));
    // With height 3, output row 0 is input row 2, row 1 stays, and output row 2 is input row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + size_t(height - 1 - y) * stride, stride,
                    topDown.data() + size_t(y) * stride);
    return stbi_write_png(path.c_str(), width, height, 4, topDown.data(), int(stride)) != 0;
}

}  // namespace tb
