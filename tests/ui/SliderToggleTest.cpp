/*
 * Checks a slider and a toggle under scripted touches, on a small canvas built in code. Touches go
 * to the engine's TouchInput and their result is read after the next frame() call, while values
 * set from code are checked at once, without a frame. Both tests collect the onValueChanged
 * reports in a vector, which shows real changes being reported and repeated or refused ones not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventSystemObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchInput.h"

namespace {

using namespace tb;

constexpr float kFrameTime = 1.0f / 60.0f;

// A canvas with an event system and one element of the given rectangle, built in code.
struct Screen {
    // Must stay declared before canvas: members are initialised in declaration order, and the
    // initialiser of canvas uses the engine.
    Engine engine;
    GameObject* canvas = engine.createObject("Canvas");
    Screen() {
        canvas->addComponent<Canvas>();
        engine.createObject("EventSystem")->addComponent<EventSystemObject>();
    }
    // Takes two corners in the pixels that touches use. With anchors and pivot at zero, the
    // position is the lower corner and sizeDelta the full size: {100, 100} to {300, 120} gives
    // position (100, 100) and size 200 by 20.
    GameObject* element(const char* name, vec2 min, vec2 max) {
        GameObject* go = engine.createObject(name, canvas);
        auto* rt = go->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = vec2(0);
        rt->pivot = vec2(0);
        rt->sizeDelta = max - min;
        rt->anchoredPosition = min;
        go->addComponent<Image>();
        return go;
    }
    TouchInput& touches() { return engine.system<TouchInput>(); }
    void frame() { engine.frame(kFrameTime); }
};

TEST(Slider, TouchAndDragSetTheValueAlongTheRectangleWithinItsRange) {
    Screen s;
    auto* slider = s.element("Volume", {100, 100}, {300, 120})->addComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    std::vector<float> changes;
    slider->onValueChanged.add([&](float v) { changes.push_back(v); });

    s.touches().down(1, {150, 110});  // a quarter along
    s.frame();
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    s.touches().move(1, {1000, 110});  // dragged past the end: clamped
    s.frame();
    EXPECT_FLOAT_EQ(slider->value(), 10);
    s.touches().move(1, {1100, 300});  // still the end: no change to report
    s.frame();
    s.touches().up(1, {1100, 300});
    s.frame();
    EXPECT_EQ(changes, (std::vector<float>{2.5f, 10}));

    slider->wholeNumbers = true;
    slider->direction = SliderDirection::RightToLeft;
    // 0.685 of the range 0 to 10 is 6.85, which wholeNumbers rounds to 7; this is the third
    // reported change.
    s.touches().down(2, {163, 110});  // 31.5 % from the left is 68.5 % from the right
    s.touches().up(2, {163, 110});
    s.frame();
    EXPECT_EQ(slider->value(), 7);

    slider->interactable = false;
    // With the direction reversed the left edge stands for the maximum, so an accepted touch would
    // give 10.
    s.touches().down(3, {100, 110});
    s.touches().up(3, {100, 110});
    s.frame();
    EXPECT_EQ(slider->value(), 7);

    // The three reports are 2.5, 10 and 7, so neither the refused touch nor this silent set added
    // one. The setValue below does report, after clamping -5 to the minimum.
    slider->setValueWithoutNotify(3);
    EXPECT_EQ(changes.size(), 3u);
    slider->setValue(-5);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(changes.back(), 0);
}

TEST(Toggle, ClickFlipsItAndReportsTheNewValueUnlessItsGroupIsNotInteractable) {
    Screen s;
    GameObject* go = s.element("PostProcessing", {10, 10}, {60, 60});
    GameObject* check = s.engine.createObject("Check", go);
    auto* mark = check->addComponent<Image>();
    auto* toggle = go->addComponent<Toggle>();
    toggle->graphic = mark;
    std::vector<bool> changes;
    toggle->onValueChanged.add([&](bool on) { changes.push_back(on); });

    // The toggle starts on, so the first click turns it off and hides its mark.
    s.touches().down(1, {30, 30});
    s.touches().up(1, {30, 30});
    s.frame();
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(mark->enabled());
    EXPECT_EQ(changes, std::vector<bool>{false});

    // The group sits on the toggle's own object; its flag alone makes the same tap do nothing.
    go->addComponent<CanvasGroup>()->interactable = false;
    s.touches().down(1, {30, 30});
    s.touches().up(1, {30, 30});
    s.frame();
    EXPECT_FALSE(toggle->isOn);

    // The group stops touches but not calls from code. The second call changes nothing and so
    // reports nothing, leaving one false and one true.
    toggle->setIsOn(true);
    toggle->setIsOn(true);
    EXPECT_TRUE(mark->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

}  // namespace
