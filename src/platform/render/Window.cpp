/*
 * Creates the desktop window and its GL context through SDL, and turns SDL's event queue into key
 * states, touches and a screen size for an engine. The window must be opened first: until then
 * pumping reports false and swapping does nothing. Touches take an indirect path: pumping feeds
 * mouse and finger events to the translator, whose sink, installed on opening, forwards them to
 * whichever engine was pumped last. SDL counts its video starts, so each successful start here is
 * matched by one quit, on failure paths as well as in the destructor.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include <cstring>

#include "platform/core/Engine.h"
#include "platform/io/RuntimeDir.h"
#include "platform/ui/KeyboardInput.h"

namespace tb {

// ---------------------------------------------------------------- keys

const char* keyNameOf(int32_t k) {
    // SDL's letter keycodes are the consecutive lower-case ASCII codes, so the offset indexes the
    // table: SDLK_c is 99, minus 97 gives 2, "C". The tables are static, so the returned pointers
    // stay valid.
    if (k >= SDLK_a && k <= SDLK_z) {
        static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                              "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                              "S", "T", "U", "V", "W", "X", "Y", "Z"};
        return letters[k - SDLK_a];
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        return digits[k - SDLK_0];
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        static const char* const functions[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                "F7", "F8", "F9", "F10", "F11", "F12"};
        return functions[k - SDLK_F1];
    }
    switch (k) {
        case SDLK_UP:
            return "Up";
        case SDLK_DOWN:
            return "Down";
        case SDLK_LEFT:
            return "Left";
        case SDLK_RIGHT:
            return "Right";
        case SDLK_SPACE:
            return "Space";
        // Keys that come in pairs share one name, so code reading the keyboard cannot tell left
        // from right, or Return from keypad Enter.
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "Return";
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return "Shift";
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return "Ctrl";
        case SDLK_LALT:
        case SDLK_RALT:
            return "Alt";
        case SDLK_TAB:
            return "Tab";
        case SDLK_BACKSPACE:
            return "Backspace";
        case SDLK_ESCAPE:
            return "Escape";
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------- window

namespace {
bool realVideoDriver() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
}
}  // namespace

// A driver can start and still be unable to make a window, so a hidden 16 by 16 one is tried and
// destroyed. Because video starts are counted, probing while a window is open does not shut that
// window's video down.
bool Window::hasDisplay() {
    ensureRuntimeDir();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool ok = realVideoDriver();
    if (ok) {
        SDL_Window* w =
            SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16, SDL_WINDOW_HIDDEN);
        ok = w != nullptr;
        if (w) SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

Window::~Window() {
    // The context goes before the window it was made for. Video is quit only when a window exists,
    // since a failed open has already given its start back.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool Window::open(const Options& o, std::string* error) {
    auto fail = [&](const std::string& m) {
        // The SDL error is read before the clean-up calls, which could replace it. Clearing the
        // handle afterwards keeps the destructor from destroying the window and quitting video a
        // second time.
        if (error) *error = m + ": " + SDL_GetError();
        if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
        if (window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        window_ = nullptr;
        return false;
    };
    // Fingers and the mouse are told apart here; neither should pose as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    ensureRuntimeDir();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no video: ") + SDL_GetError();
        return false;
    }
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        o.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                               o.height, flags);
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(window_));
    if (!context_) return fail(o.gles ? "no OpenGL ES 3.0 context" : "no OpenGL 3.3 core context");
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
    // Vsync is only a request: the result is not checked, so opening succeeds even where the
    // driver refuses it.
    if (o.vsync) SDL_GL_SetSwapInterval(1);
    // The sink keeps a pointer to this window, which holds because windows cannot be copied.
    // Touches arriving before the first pump have no engine and are dropped.
    touches_.setSink([this](const TouchEvent& e) {
        if (engine_) engine_->system<TouchInput>().push(e);
    });
    return true;
}

int Window::drawableWidth() const {
    int w = 1, h = 1;
    if (window_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    // At least 1, even with no window, so callers can divide by it.
    return std::max(1, w);
}

int Window::drawableHeight() const {
    int w = 1, h = 1;
    if (window_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return std::max(1, h);
}

bool Window::pump(Engine& engine) {
    if (!window_) return false;
    engine_ = &engine;
    auto* win = static_cast<SDL_Window*>(window_);
    int ww = 1, wh = 1;
    SDL_GetWindowSize(win, &ww, &wh);
    // Mouse events come in window units while the engine works in drawable pixels, and the two can
    // differ, so both sizes are handed over before any event is translated.
    touches_.setSize(drawableWidth(), drawableHeight(), ww, wh);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Escape asks to quit and is still passed on as a key press.
                if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) quit_ = true;
                if (const char* name = keyNameOf(e.key.keysym.sym))
                    engine.system<KeyboardInput>().setKey(name, e.type == SDL_KEYDOWN);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                // Releases that happen while another window has the focus may never arrive here,
                // so everything held is let go now instead of staying stuck down.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    touches_.releaseAll();
                    engine.system<KeyboardInput>().releaseAll();
                }
                // Refreshed at once, so later events in this same drain use the new size.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GetWindowSize(win, &ww, &wh);
                    touches_.setSize(drawableWidth(), drawableHeight(), ww, wh);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events SDL makes up from a finger are skipped, or one finger would count
                // as two touches.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    touches_.mouseButton(e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) touches_.mouseMotion(e.motion.x, e.motion.y);
                break;
            case SDL_FINGERDOWN:
                touches_.fingerDown(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
                break;
            case SDL_FINGERMOTION:
                touches_.fingerMotion(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
                break;
            case SDL_FINGERUP:
                touches_.fingerUp(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
                break;
            default:
                break;
        }
    }
    // Set after the drain, so a resize handled above reaches the engine in the same call.
    engine.screenWidth = drawableWidth();
    engine.screenHeight = drawableHeight();
    // The quit flag is never cleared, so every later pump returns false too.
    return !quit_;
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

}  // namespace tb
