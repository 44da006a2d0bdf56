#pragma once
// The play screen's touch-control panel loaded from tests/ui/data/templates/touch_panel.json through the
// real data loader and event system, with helpers for scripted touches at a fixed frame time.
#include <fstream>
#include <functional>
#include <string>

#include "input/PlayerInputs.h"
#include "input/SwipeButton.h"
#include "input/UIButton.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/ui/DragButton.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LookPad.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchInput.h"
#include "platform/ui/VirtualJoystick.h"

namespace tbtest {

using namespace tb;

inline constexpr float kFrameTime = 1.0f / 60.0f;

// Runs a callback in its frame step; added after the panel, so it runs after the panel's parts.
class FrameHook : public Component {
  public:
    std::function<void()> fn;
    void onFrame() override {
        if (fn) fn();
    }
};

// Refreshes the input state once per frame, as the player's frame step does.
class InputRefresher : public Component {
  public:
    void onFrame() override {
        if (auto* in = gameObject().getComponent<PlayerInputs>()) in->UpdateInputs();
    }
};

inline json loadJsonFile(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

class TouchPanel {
  public:
    Engine engine;
    GameObject* root = nullptr;
    PlayerInputs* inputs = nullptr;

    explicit TouchPanel(bool refreshInputs = true) {
        std::string file = std::string(TB_TESTS_DIR) + "/ui/data/templates/touch_panel.json";
        root = instantiateJson(engine, loadJsonFile(file), file);
        inputs = root->getComponent<PlayerInputs>();
        if (refreshInputs) root->addComponent<InputRefresher>();
    }

    // An element of the panel by name; the empty name is the panel itself.
    GameObject* element(const std::string& name) const {
        std::string path = "Player/TouchCanvas/InputPanel";
        return engine.findByPath(name.empty() ? path : path + "/" + name);
    }
    vec2 centre(const std::string& name) const {
        return element(name)->getComponent<RectTransform>()->centre();
    }
    UIButton& button(const std::string& name) const { return *element(name)->getComponent<UIButton>(); }
    VirtualJoystick& joystick() const { return *element("Joystick")->getComponent<VirtualJoystick>(); }
    LookPad& lookPad() const { return *element("LookPad")->getComponent<LookPad>(); }
    SwipeButton& swipe() const { return *element("SwipeArea")->getComponent<SwipeButton>(); }
    DragButton& fireDrag() const { return *element("FireButton")->getComponent<DragButton>(); }
    EventSystem& events() { return engine.system<EventSystem>(); }

    TouchInput& touches() { return engine.system<TouchInput>(); }
    void down(int id, vec2 p) { touches().down(id, p); }
    void move(int id, vec2 p) { touches().move(id, p); }
    void up(int id, vec2 p) { touches().up(id, p); }
    void frame() { engine.frame(kFrameTime); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // A callback run in the frame step of every frame, after the input state's refresh.
    FrameHook& hook(std::function<void()> fn) {
        auto* h = root->addComponent<FrameHook>();
        h->fn = std::move(fn);
        return *h;
    }
};

}  // namespace tbtest
