#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, vsync and resizing. Each frame it
// pumps the window's events: the left mouse button plays touch 0, touch-screen fingers become
// touches with small stable ids from 1, keys go to the keyboard by portable name, and closing the
// window or pressing Escape asks to quit.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/TouchTranslator.h"

namespace tb {

class Engine;

// The portable key name (see KeyboardInput) of an SDL keycode, or nullptr for keys without one.
const char* keyNameOf(int32_t sdlKeycode);

class Window {
  public:
    struct Options {
        std::string title = "Tetherblade";
        int width = 1280, height = 720;  // pixels
        bool resizable = true;
        bool vsync = true;
        bool gles = false;  // an OpenGL ES 3.0 context, as phones' browsers give, instead of desktop GL
    };

    // True when a real video driver (not offscreen or dummy) starts and can create a window.
    static bool hasDisplay();

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window with its GL context current; false with the reason in `error`.
    bool open(const Options& options, std::string* error = nullptr);
    bool isOpen() const { return window_ != nullptr; }

    // Handles the pending events, pushing touches into engine.system<TouchInput>(). Sets the engine's screen
    // size to the drawable size. Returns false once quitting was asked for.
    bool pump(Engine& engine);
    void swap();

    int drawableWidth() const;
    int drawableHeight() const;
    bool quitRequested() const { return quit_; }

  private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    bool quit_ = false;
    Engine* engine_ = nullptr;  // the engine being pumped, where touches go
    TouchTranslator touches_;
};

}  // namespace tb
