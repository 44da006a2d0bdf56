/*
 * Writes a slider's value, scaled and with a suffix, into a text on each enable and again on each
 * value-changed event.
 */
#include "settings/SliderValueText.h"

#include <algorithm>
#include <cstdio>

#include "platform/data/Registry.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace tb {

void SliderValueText::onCreate() {
    Slider* s = slider.get();
    if (!s) return;
    valueChanged_ = s->onValueChanged.subscribe(*this, [this](float v) { Show(v); });
}

void SliderValueText::onEnable() {
    // The event reports changes only, so the value already set has to be fetched here.
    if (Slider* s = slider.get()) Show(s->value());
}

void SliderValueText::onDestroy() { valueChanged_.reset(); }

void SliderValueText::Show(float value) {
    Text* t = text.get();
    if (!t) return;
    char buf[48];
    // The largest float has 39 digits before the point; with sign, point and six decimals that
    // makes 47 characters, which fill buf exactly with the terminator.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 6), double(value * multiplier));
    t->text = buf;
    t->text += suffix;
}

TB_REGISTER(SliderValueText) {
    t.field("slider", &SliderValueText::slider).required();
    t.field("text", &SliderValueText::text).required();
    t.field("multiplier", &SliderValueText::multiplier);
    t.field("decimals", &SliderValueText::decimals);
    t.field("suffix", &SliderValueText::suffix);
    t.method("Show", &SliderValueText::Show);
}

}  // namespace tb
