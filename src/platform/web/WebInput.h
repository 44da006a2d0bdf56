#pragma once
// The page's input: touches on the canvas (every touch of an event is its own finger, known by
// its identifier), the mouse as touch 0, and keys by their portable names. The browser's own
// handling of those events (scrolling, zooming, long-press menus, text selection) is turned off
// over the canvas. A cancelled touch (a system gesture, an incoming call) ends its finger
// without a click.
#include <string>

#include "platform/ui/TouchTranslator.h"

namespace tb {

class Engine;

class WebInput {
  public:
    // Listens on the canvas named by a CSS selector ("#canvas") and on the window for keys.
    WebInput(Engine& engine, std::string canvas);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // The canvas's drawing-buffer pixels and its size in CSS pixels, which page coordinates are in.
    void setSize(int pixelWidth, int pixelHeight, int cssWidth, int cssHeight);
    // Nothing stays held (the page was hidden).
    void releaseAll();

    // The portable key name (see KeyboardInput) of a KeyboardEvent.code, or nullptr.
    static const char* keyNameOfCode(const char* code);

    // Event entry points for the page's callbacks.
    enum class Phase { Start, Move, End, Cancel };
    void touch(Phase phase, long identifier, float x, float y);  // CSS pixels in the canvas
    void mouse(int button, bool down, int x, int y);
    void mouseMove(int x, int y);
    bool key(const char* code, bool down);  // true when the game uses the key

  private:
    Engine& engine_;
    std::string canvas_;
    TouchTranslator touches_;
    float cssW_ = 1, cssH_ = 1;
};

}  // namespace tb
