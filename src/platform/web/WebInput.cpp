/*
 * Turns browser events into the game's touches and keys. Free functions registered with Emscripten
 * get the WebInput back from the user pointer and call its entry points. Touch and mouse go
 * through the translator, whose sink pushes the resulting events into TouchInput; keys go straight
 * to KeyboardInput under their portable names. The size must be kept up to date through setSize(),
 * because touches are scaled by it.
 */
#include "platform/web/WebInput.h"

#include <emscripten/html5.h>

#include <cstring>

#include "platform/core/Engine.h"
#include "platform/ui/KeyboardInput.h"
#include "platform/ui/TouchInput.h"

namespace tb {

namespace {

// The user pointer is the listener given to listen(), so it must be a live WebInput whenever an
// event fires.
WebInput& self(void* user) { return *static_cast<WebInput*>(user); }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebInput::Phase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? WebInput::Phase::Start
                            : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? WebInput::Phase::Move
                            : type == EMSCRIPTEN_EVENT_TOUCHEND  ? WebInput::Phase::End
                                                                 : WebInput::Phase::Cancel;
    // The list also holds fingers that are merely resting on the screen. Only the changed ones
    // belong to this event; without the test, lifting one finger would end them all.
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged) self(user).touch(phase, t.identifier, float(t.targetX), float(t.targetY));
    }
    return EM_TRUE;  // no scrolling, zooming, long-press menu or mouse events made from touches
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    // Down and up share the other branch, where anything that is not a mouse-down counts as a
    // release.
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE)
        self(user).mouseMove(int(e->targetX), int(e->targetY));
    else
        self(user).mouse(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, int(e->targetX), int(e->targetY));
    return EM_TRUE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    // Auto-repeat does not reach the game, but a key the game knows is still reported as handled,
    // so that holding Space or an arrow does not scroll the page.
    if (e->repeat) return WebInput::keyNameOfCode(e->code) != nullptr;
    // An unknown key returns EM_FALSE, which leaves the browser's own action for it in place.
    return self(user).key(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN) ? EM_TRUE : EM_FALSE;
}

// Puts the page's callbacks in place, or takes them away (listener null).
void listen(const char* canvas, WebInput* listener) {
    // One function does both jobs so that the targets and event types match: a null callback
    // removes the handler that was set on the same target.
    const bool on = listener != nullptr;
    emscripten_set_touchstart_callback(canvas, listener, EM_FALSE, on ? onTouch : nullptr);
    emscripten_set_touchmove_callback(canvas, listener, EM_FALSE, on ? onTouch : nullptr);
    emscripten_set_touchend_callback(canvas, listener, EM_FALSE, on ? onTouch : nullptr);
    emscripten_set_touchcancel_callback(canvas, listener, EM_FALSE, on ? onTouch : nullptr);
    emscripten_set_mousedown_callback(canvas, listener, EM_FALSE, on ? onMouse : nullptr);
    // Ups and moves on the whole page, so a drag that leaves the canvas still ends.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, listener, EM_FALSE,
                                    on ? onMouse : nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, listener, EM_FALSE,
                                      on ? onMouse : nullptr);
    // Keys are taken from the window because a canvas gets key events only while it has the focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, listener, EM_FALSE, on ? onKey : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, listener, EM_FALSE, on ? onKey : nullptr);
}

}  // namespace

WebInput::WebInput(Engine& engine, std::string canvas) : engine_(engine), canvas_(std::move(canvas)) {
    // The sink is in place before listening starts, so the first event already has somewhere to
    // go. It captures this, one reason the class cannot be copied.
    touches_.setSink([this](const TouchEvent& e) { engine_.system<TouchInput>().push(e); });
    listen(canvas_.c_str(), this);
}

// The browser would otherwise go on calling with a pointer to a destroyed object.
WebInput::~WebInput() { listen(canvas_.c_str(), nullptr); }

void WebInput::setSize(int pixelWidth, int pixelHeight, int cssWidth, int cssHeight) {
    // At least 1, because touch() divides by these.
    cssW_ = float(cssWidth > 0 ? cssWidth : 1);
    cssH_ = float(cssHeight > 0 ? cssHeight : 1);
    touches_.setSize(pixelWidth, pixelHeight, int(cssW_), int(cssH_));
}

// A key or finger released while the page is hidden may send no event, so both kinds of input are
// let go here.
void WebInput::releaseAll() {
    touches_.releaseAll();
    engine_.system<KeyboardInput>().releaseAll();
}

void WebInput::touch(Phase phase, long identifier, float x, float y) {
    // Fractions of the canvas, independent of pixel ratio: x = 195 on a canvas 390 wide gives 0.5.
    float u = x / cssW_, v = y / cssH_;
    switch (phase) {
        case Phase::Start:
            touches_.fingerDown(identifier, u, v);
            break;
        case Phase::Move:
            touches_.fingerMotion(identifier, u, v);
            break;
        case Phase::End:
            touches_.fingerUp(identifier, u, v);
            break;
        case Phase::Cancel:  // the system took it: it ends, but clicks nothing
            touches_.fingerCancel(identifier, u, v);
            break;
    }
}

void WebInput::mouse(int button, bool down, int x, int y) {
    // Button 0 is the main one, usually the left. Others are dropped here, though onMouse has
    // still told the browser they are handled.
    if (button == 0) touches_.mouseButton(down, x, y);
}

void WebInput::mouseMove(int x, int y) { touches_.mouseMotion(x, y); }

// The result travels back through onKey and decides whether the browser also acts on the key.
bool WebInput::key(const char* code, bool down) {
    const char* name = keyNameOfCode(code);
    if (!name) return false;
    engine_.system<KeyboardInput>().setKey(name, down);
    return true;
}

// The names returned are string literals, so callers may keep the pointer. Matching is exact and
// case-sensitive, and the final zero test rejects longer codes that merely begin the same way.
const char* WebInput::keyNameOfCode(const char* code) {
    // KeyboardEvent.code names a key by its place, whatever the layout: "KeyW" is where W is
    // on a QWERTY keyboard, as SDL's scancode-based keys would be.
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0) {
        static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                              "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                              "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // "KeyW" gives 'W' - 'A' = 22, the entry "W".
        return letters[code[3] - 'A'];
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0) {
        static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        return digits[code[5] - '0'];
    }
    // Left and right modifiers, and both Enter keys, share one name, so the game cannot tell them
    // apart.
    static const struct {
        const char* code;
        const char* name;
    } named[] = {{"ArrowUp", "Up"},
                 {"ArrowDown", "Down"},
                 {"ArrowLeft", "Left"},
                 {"ArrowRight", "Right"},
                 {"Space", "Space"},
                 {"Enter", "Return"},
                 {"NumpadEnter", "Return"},
                 {"ShiftLeft", "Shift"},
                 {"ShiftRight", "Shift"},
                 {"ControlLeft", "Ctrl"},
                 {"ControlRight", "Ctrl"},
                 {"AltLeft", "Alt"},
                 {"AltRight", "Alt"},
                 {"Tab", "Tab"},
                 {"F1", "F1"},
                 {"F2", "F2"},
                 {"F3", "F3"},
                 {"F4", "F4"},
                 {"F6", "F6"},
                 {"F7", "F7"},
                 {"F8", "F8"},
                 {"F9", "F9"},
                 {"F10", "F10"}};
    // F5, F11 and F12 stay the browser's: reload, full screen, its tools.
    for (auto& n : named)
        if (std::strcmp(code, n.code) == 0) return n.name;
    return nullptr;
}

}  // namespace tb
