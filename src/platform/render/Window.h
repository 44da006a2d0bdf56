#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, vsync and resizing. Each frame it
// pumps the window's events: the left mouse button plays touch 0, touch-screen fingers become
// touches with small stable ids from 1, keys go to the keyboard by portable name, and closing the
// window or pressing Escape asks to quit.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/TouchInput.h"

namespace tb {

class Engine;

// The portable key name (see KeyboardInput) of an SDL keycode, or nullptr for keys without one.
const char* keyNameOf(int32_t sdlKeycode);

// Turns window pointer input into the engine's touches (pixels, origin bottom-left).
class TouchTranslator {
  public:
    static constexpr int kMaxFingers = 10;
    using Sink = std::function<void(const TouchEvent&)>;
    void setSink(Sink sink) { sink_ = std::move(sink); }

    // Screen pixels, and the window size mouse coordinates are given in (differs on high-DPI).
    void setSize(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

    // Mouse coordinates: window pixels from the top-left corner.
    void mouseButton(bool down, int x, int y);
    void mouseMotion(int x, int y);
    // Finger coordinates: 0..1 across the window from the top-left corner.
    void fingerDown(int64_t finger, float x, float y);
    void fingerMotion(int64_t finger, float x, float y);
    void fingerUp(int64_t finger, float x, float y);
    // Ends every touch held where it last was (the window lost focus).
    void releaseAll();

    int heldTouches() const;

  private:
    struct Finger {
        bool used = false;
        int64_t finger = 0;
        int id = 0;
        vec2 position{0};
    };
    vec2 fromMouse(int x, int y) const;
    vec2 fromFinger(float x, float y) const;
    Finger* find(int64_t finger);
    void emit(int id, TouchPhase phase, vec2 p) {
        if (sink_) sink_({id, phase, p});
    }

    Sink sink_;
    int screenW_ = 1, screenH_ = 1, windowW_ = 1, windowH_ = 1;
    bool mouseDown_ = false;
    vec2 mousePosition_{0};
    std::array<Finger, kMaxFingers> fingers_{};
};

class Window {
  public:
    struct Options {
        std::string title = "Tetherblade";
        int width = 1280, height = 720;  // pixels
        bool resizable = true;
        bool vsync = true;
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
