#pragma once
// A sound: a generated waveform described in data (no sample files are shipped). A clip is either
// one tone (wave, frequency, envelope) or composed: parts of notes written as text on a beat grid,
// such as a chord pad, a bass line, a melody and drums, which is how music and layered clicks are made.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/Record.h"

namespace tb {

enum class Waveform { Sine, Square, Saw, Noise, Triangle };

// One voice of a composed clip. `notes` holds one token per step, separated by spaces:
// a note name ("C4", "F#3", "Bb2"), a chord ("A3+C4+E4"), "x" for an unpitched hit, "." for a
// rest and "-" to hold the previous token one step longer; "|" marks bars and is skipped.
struct ClipPart {
    static constexpr bool tbPlain = true;
    Waveform wave = Waveform::Sine;
    float volume = 0.2f;    // peak amplitude of each note
    float attack = 0.005f;  // seconds of linear rise at each note's start
    float decay = 3;        // exponential fade per second from each note's start
    float sweep = 0;        // exponential pitch fall per second (drums: a falling kick)
    float step = 0.5f;      // beats per token
    float offset = 0;       // beats before the part's first token
    std::string notes;
};

class AudioClip : public Record {
  public:
    float length = 0.2f;    // seconds; a composed clip sets it to where its last note fades out
    float frequency = 440;  // Hz at pitch 1; noise ignores it
    Waveform wave = Waveform::Sine;
    float volume = 0.5f;  // peak amplitude, 0..1; a composed clip scales its parts by it
    float decay = 8;      // exponential fade per second, so clicks die away
    float attack = 0;     // seconds of linear rise from silence at the start: a swell instead of a click
    float tempo = 120;    // beats per minute of a composed clip
    std::vector<ClipPart> parts;  // empty: a one-tone clip

    // The clip's sample at `t` seconds into it (0 outside the clip).
    float sample(double t) const;

    // Turns the parts' note text into notes and sets `length`; run after changing the parts (data
    // loading does it). Returns "" or what is wrong, naming the part and the token; a clip with a
    // bad part keeps no notes.
    std::string compose();

    struct Note {
        float start;      // seconds
        float duration;   // seconds until its release begins
        float frequency;  // Hz; 0 for an unpitched hit
        int part;         // index into parts
    };
    const std::vector<Note>& notes() const { return notes_; }

    // One wave's value at `phase` cycles; noise, which has no period, is hashed from `t` seconds.
    static float waveAt(Waveform w, double phase, double t);

  private:
    float toneSample(double t) const;
    std::vector<Note> notes_;  // by start time
    float longestNote_ = 0;    // seconds, release included: how far back a sample looks
};

}  // namespace tb
