/*
 * Computes a clip's samples from its description. A composed clip must go through compose first,
 * which the load check does: it turns each part's text into one note list sorted by start time and
 * records the longest note. sample relies on both to look back from t over just the notes that can
 * still sound, while a clip without parts is evaluated as a single tone. Both paths take their raw
 * wave from waveAt and keep no playback state, so samples can be read in any order.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/data/Registry.h"

namespace tb {

namespace {

constexpr double kNoiseRate = 22050;  // noise values per second
constexpr float kRelease = 0.03f;     // seconds a composed note fades out over after its steps end

float noiseAt(double t) {
    // Hash of the sample index: the same clip always sounds the same.
    uint32_t n = uint32_t(t * kNoiseRate) * 747796405u + 2891336453u;
    // The top four bits pick a shift of 4 to 19, so nearby sample indexes give unrelated values.
    n = ((n >> ((n >> 28) + 4)) ^ n) * 277803737u;
    return float((n >> 8) & 0xffff) / 32767.5f - 1.f;
}

// Frequency of a note name such as "C4", "F#3" or "Bb2" (A4 = 440 Hz); nothing if it is not one.
std::optional<float> noteFrequency(const std::string& name) {
    // Semitones above C, since octave numbers change at C: A and B sit at the top of their octave.
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
    int semitone = kSemitone[name[0] - 'A'];
    size_t i = 1;
    // Steps past the accidental, so the check below demands exactly one octave digit after it;
    // "C10" and "C#" are both refused.
    if (name[i] == '#' || name[i] == 'b') semitone += name[i++] == '#' ? 1 : -1;
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
    // A4 gives (4 + 1) * 12 + 9 = 69 and so 440 Hz. An accidental may cross the octave: Cb4 gives
    // 59, the same as B3.
    const int midi = (name[i] - '0' + 1) * 12 + semitone;
    return float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

}  // namespace

float AudioClip::waveAt(Waveform w, double phase, double t) {
    if (w == Waveform::Noise) return noiseAt(t);
    // Position within the current cycle, 0 up to 1; the shapes below repeat on it.
    const double f = phase - std::floor(phase);
    switch (w) {
        case Waveform::Sine:
            return float(std::sin(phase * 2 * M_PI));
        case Waveform::Square:
            return f < 0.5 ? 1.f : -1.f;
        case Waveform::Saw:
            return float(2 * f - 1);
        case Waveform::Triangle:
            // Rises from -1 at the cycle's start to 1 at its middle, then falls back.
            return float(f < 0.5 ? 4 * f - 1 : 3 - 4 * f);
        case Waveform::Noise:
            break;
    }
    return 0;
}

float AudioClip::toneSample(double t) const {
    const float raw = waveAt(wave, t * frequency, t);
    const float rise = attack > 0 ? float(std::min(1.0, t / attack)) : 1.f;
    return raw * volume * rise * float(std::exp(-decay * t));
}

float AudioClip::sample(double t) const {
    if (t < 0 || t >= length) return 0;
    if (parts.empty()) return toneSample(t);
    // Notes that may still sound at t started within the longest note before it.
    auto end = std::upper_bound(notes_.begin(), notes_.end(), t,
                                [](double time, const Note& n) { return time < n.start; });
    float sum = 0;
    // Walks backwards from the latest note that has started by t.
    for (auto it = end; it != notes_.begin();) {
        const Note& n = *--it;
        const double u = t - n.start;
        // Earlier notes are older still, so none of them can sound either. A short note that has
        // ended is merely skipped below, because a longer one may lie before it.
        if (u >= longestNote_) break;
        if (u >= n.duration + kRelease) continue;
        const ClipPart& p = parts[size_t(n.part)];
        double phase = n.frequency * u;
        // The integral of a frequency falling as exp(-sweep * u). Multiplying the current
        // frequency by u would give a wrong pitch. For 100 Hz, a sweep of 10 and u = 0.1 the phase
        // is 6.32 cycles instead of 10.
        if (p.sweep > 0) phase = n.frequency * (1 - std::exp(-p.sweep * u)) / p.sweep;
        const float raw = waveAt(p.wave, phase, u);
        float env = p.volume * float(std::exp(-p.decay * u));
        if (p.attack > 0 && u < p.attack) env *= float(u / p.attack);
        // Falls linearly from 1 to 0 over the release, on top of the decay; notes past the release
        // were skipped above, so it cannot go negative.
        if (u > n.duration) env *= float(1 - (u - n.duration) / kRelease);
        sum += raw * env;
    }
    return sum * volume;
}

std::string AudioClip::compose() {
    // Cleared before any check, so each error return below leaves the clip without notes.
    notes_.clear();
    longestNote_ = 0;
    if (parts.empty()) return "";
    // Written as a negation so that NaN is refused too.
    if (!(tempo > 0)) return "tempo must be above 0 beats per minute";
    const double beat = 60.0 / tempo;
    std::vector<Note> out;
    for (size_t pi = 0; pi < parts.size(); ++pi) {
        const ClipPart& p = parts[pi];
        auto bad = [&](const std::string& why) { return "part " + std::to_string(pi) + ": " + why; };
        if (!(p.step > 0)) return bad("step must be above 0 beats");
        if (p.offset < 0) return bad("offset must not be negative");
        const double step = p.step * beat;
        double at = p.offset * beat;
        // An index range into out, empty at the start and after a rest, which is how a "-" with
        // nothing to hold is caught.
        size_t firstOfLast = out.size(), endOfLast = out.size();  // the previous token's notes
        std::istringstream tokens(p.notes);
        for (std::string token; tokens >> token;) {
            if (token == "|") continue;
            if (token == "-") {
                if (firstOfLast == endOfLast) return bad("\"-\" holds nothing");
                // Lengthens every note of a chord. At tempo 120 and step 0.5 a token lasts 0.25 s,
                // so "C4 -" is one note of 0.5 s.
                for (size_t k = firstOfLast; k < endOfLast; ++k) out[k].duration += float(step);
            } else if (token == ".") {
                firstOfLast = endOfLast = out.size();
            } else {
                firstOfLast = out.size();
                // The bound includes the token's size so that a trailing plus, as in "C4+", yields
                // an empty name and is refused.
                for (size_t from = 0; from <= token.size();) {
                    size_t plus = std::min(token.find('+', from), token.size());
                    const std::string name = token.substr(from, plus - from);
                    from = plus + 1;
                    // Stays 0 for "x": the phase then never advances, and only Noise, which reads
                    // time instead, varies.
                    float hz = 0;
                    if (name != "x") {
                        std::optional<float> f = noteFrequency(name);
                        if (!f) return bad("\"" + name + "\" is not a note (such as C4, F#3, Bb2 or x)");
                        hz = *f;
                    }
                    out.push_back({float(at), float(step), hz, int(pi)});
                }
                endOfLast = out.size();
            }
            // Rests and holds take up a step as well; bars have already been skipped.
            at += step;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
    float last = 0;
    for (const Note& n : out) {
        longestNote_ = std::max(longestNote_, n.duration + kRelease);
        last = std::max(last, n.start + n.duration + kRelease);
    }
    notes_ = std::move(out);
    // Trailing rests add nothing, so a loop restarts where the last release ends. Parts holding
    // only rests give a length of 0.
    length = last;
    return "";
}

}  // namespace tb

TB_ENUM(tb::Waveform, {"Sine", tb::Waveform::Sine}, {"Square", tb::Waveform::Square},
        {"Saw", tb::Waveform::Saw}, {"Noise", tb::Waveform::Noise}, {"Triangle", tb::Waveform::Triangle})

namespace tb {
TB_REGISTER(ClipPart) {
    t.field("wave", &ClipPart::wave);
    t.field("volume", &ClipPart::volume);
    t.field("attack", &ClipPart::attack);
    t.field("decay", &ClipPart::decay);
    t.field("sweep", &ClipPart::sweep);
    t.field("step", &ClipPart::step);
    t.field("offset", &ClipPart::offset);
    t.field("notes", &ClipPart::notes);
}

TB_REGISTER(AudioClip) {
    t.field("length", &AudioClip::length);
    t.field("frequency", &AudioClip::frequency);
    t.field("wave", &AudioClip::wave);
    t.field("volume", &AudioClip::volume);
    t.field("decay", &AudioClip::decay);
    t.field("attack", &AudioClip::attack);
    t.field("tempo", &AudioClip::tempo);
    t.field("parts", &AudioClip::parts);
    // The record is the loader's own until the load ends, so composing it here is safe.
    t.check([](const AudioClip& c, ReadContext& ctx) {
        std::string problem = const_cast<AudioClip&>(c).compose();
        if (!problem.empty()) {
            ReadContext::Scope s(ctx, "parts");
            ctx.fail(problem);
        }
    });
}
}  // namespace tb
