// One frame's worth of the mix (1/60 s at 44.1 kHz) while a shipped level track plays: the project
// is the audio system summing a playing source sample by sample, each sample finding its sounding
// notes; the reference renders the same notes of the same window note by note straight into a
// buffer, the least work that output needs. Both walk the track frame after frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ReferenceRatio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"

namespace {

using namespace tb;

constexpr int kRate = 44100;
constexpr double kFrame = 1.0 / 60;
constexpr int kSamples = int(kRate * kFrame);
constexpr float kRelease = 0.03f;  // the clip's note release, seconds

void MusicMixOneFrameAgainstNoteByNote(benchmark::State& state) {
    Engine engine;
    installData(engine, defaultDataRoot());
    auto track = dataLibrary(engine).record<AudioClip>(engine, "records/sounds/music/level_surge.json");
    AudioSystem& audio = engine.system<AudioSystem>();
    auto* source = engine.createObject("Music")->addComponent<AudioSource>();
    std::vector<float> out(kSamples), ref(kSamples);
    double projectAt = 0, referenceAt = 0;

    auto project = [&] {
        if (!source->isPlaying()) {
            source->playOneShot(track);
            projectAt = 0;
        }
        for (int i = 0; i < kSamples; ++i) out[size_t(i)] = audio.mix(double(i) / kRate);
        source->advance(kFrame);
        projectAt += kFrame;
        benchmark::DoNotOptimize(out.data());
    };
    auto reference = [&] {
        if (referenceAt >= track->length) referenceAt = 0;
        std::fill(ref.begin(), ref.end(), 0.f);
        const double end = referenceAt + kFrame;
        for (const AudioClip::Note& n : track->notes()) {
            const double noteEnd = n.start + n.duration + kRelease;
            if (n.start >= end || noteEnd <= referenceAt) continue;
            const ClipPart& p = track->parts[size_t(n.part)];
            const int first = std::max(0, int(std::ceil((n.start - referenceAt) * kRate)));
            const int last = std::min(kSamples, int(std::ceil((noteEnd - referenceAt) * kRate)));
            for (int i = first; i < last; ++i) {
                const double u = referenceAt + double(i) / kRate - n.start;
                double phase = n.frequency * u;
                if (p.sweep > 0) phase = n.frequency * (1 - std::exp(-p.sweep * u)) / p.sweep;
                float env = p.volume * float(std::exp(-p.decay * u));
                if (p.attack > 0 && u < p.attack) env *= float(u / p.attack);
                if (u > n.duration) env *= float(1 - (u - n.duration) / kRelease);
                ref[size_t(i)] += AudioClip::waveAt(p.wave, phase, u) * env * track->volume;
            }
        }
        referenceAt = end;
        benchmark::DoNotOptimize(ref.data());
    };

    tbbench::RatioTiming timing;
    for (auto _ : state) timing = tbbench::timeAgainstReference(project, reference);
    timing.report(state);
    state.counters["frame_share_pct"] = timing.project / kFrame * 100;
}

BENCHMARK(MusicMixOneFrameAgainstNoteByNote)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
