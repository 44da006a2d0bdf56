#pragma once
// A sound: a short generated waveform described in data (no sample files are shipped).
#include <cstdint>

#include "platform/data/Record.h"

namespace tb {

enum class Waveform { Sine, Square, Saw, Noise };

class AudioClip : public Record {
  public:
    float length = 0.2f;    // seconds
    float frequency = 440;  // Hz at pitch 1; noise ignores it
    Waveform wave = Waveform::Sine;
    float volume = 0.5f;  // peak amplitude, 0..1
    float decay = 8;      // exponential fade per second, so clicks die away
    float attack = 0;     // seconds of linear rise from silence at the start: a swell instead of a click

    // The clip's sample at `t` seconds into it (0 outside the clip).
    float sample(double t) const;
};

}  // namespace tb
