#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Registry.h"

namespace tb {

float AudioClip::sample(double t) const {
    if (t < 0 || t >= length) return 0;
    double phase = t * frequency;
    float raw = 0;
    switch (wave) {
        case Waveform::Sine:
            raw = float(std::sin(phase * 2 * M_PI));
            break;
        case Waveform::Square:
            raw = std::fmod(phase, 1.0) < 0.5 ? 1.f : -1.f;
            break;
        case Waveform::Saw:
            raw = float(2 * std::fmod(phase, 1.0) - 1);
            break;
        case Waveform::Noise: {
            // Hash of the sample index: the same clip always sounds the same.
            uint32_t n = uint32_t(t * 22050.0) * 747796405u + 2891336453u;
            n = ((n >> ((n >> 28) + 4)) ^ n) * 277803737u;
            raw = float((n >> 8) & 0xffff) / 32767.5f - 1.f;
            break;
        }
    }
    const float rise = attack > 0 ? float(std::min(1.0, t / attack)) : 1.f;
    return raw * volume * rise * float(std::exp(-decay * t));
}

}  // namespace tb

TB_ENUM(tb::Waveform, {"Sine", tb::Waveform::Sine}, {"Square", tb::Waveform::Square},
        {"Saw", tb::Waveform::Saw}, {"Noise", tb::Waveform::Noise})

namespace tb {
TB_REGISTER(AudioClip) {
    t.field("length", &AudioClip::length);
    t.field("frequency", &AudioClip::frequency);
    t.field("wave", &AudioClip::wave);
    t.field("volume", &AudioClip::volume);
    t.field("decay", &AudioClip::decay);
    t.field("attack", &AudioClip::attack);
}
}  // namespace tb
