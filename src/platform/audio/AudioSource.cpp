/*
 * Plays a source's clips through a fixed set of voices, each paired with a held_ entry that owns
 * the clip its raw pointer refers to. Slot 0 belongs to play and the others to playOneShot. mix
 * reads ahead of the current positions without changing them; advance moves them and frees ended
 * voices. The source takes part in the AudioSystem's mix only while enabled, and disabling it also
 * drops its voices.
 */
#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace tb {

void AudioSource::onCreate() {
    if (playOnAwake) play();
}
void AudioSource::onEnable() { engine().system<AudioSystem>().add(this); }
void AudioSource::onDisable() {
    engine().system<AudioSystem>().remove(this);
    stop();
}

void AudioSource::start(const AudioClip* c, float v, bool looping, int slot) {
    voices_[slot] = Voice{c, 0.0, v, looping};
}

void AudioSource::play() {
    if (!clip) return;
    // Holds its own reference, so the clip field can be reassigned while this sound plays on.
    held_[0] = clip;  // slot 0 is the main clip; restarting replaces it
    start(clip.get(), 1, loop, 0);
}

void AudioSource::stop() {
    for (int i = 0; i < kMaxVoices; ++i) {
        voices_[i] = {};
        held_[i].reset();
    }
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    // A free one-shot slot, else the one that has played longest.
    int best = 1;
    // Starts at 1 so that a burst of one-shots never cuts off the main clip.
    for (int i = 1; i < kMaxVoices; ++i) {
        if (!voices_[i].clip) {
            best = i;
            break;
        }
        if (voices_[i].position > voices_[best].position) best = i;
    }
    held_[best] = oneShot;
    start(oneShot.get(), volumeScale, false, best);
}

bool AudioSource::isPlaying() const {
    for (auto& v : voices_)
        if (v.clip) return true;
    return false;
}

void AudioSource::advance(double seconds) {
    // A negative pitch counts as 0: voices stand still instead of running backwards.
    double step = seconds * std::max(0.f, pitch);
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = voices_[i];
        if (!v.clip) continue;
        v.position += step;
        if (v.position < v.clip->length) continue;
        if (v.loop && v.clip->length > 0) {
            // Keeps the overshoot so loops stay in time: in a 1 s clip, 0.98 plus 0.05 lands on
            // 0.03. A clip of zero length ends instead, as fmod by 0 gives NaN.
            v.position = std::fmod(v.position, double(v.clip->length));
        } else {
            v = {};
            held_[i].reset();
        }
    }
}

float AudioSource::mix(double offset) const {
    if (mute) return 0;
    float gain = volume * (outputAudioMixerGroup ? outputAudioMixerGroup->gain() : 1.f);
    if (gain == 0) return 0;
    // Pitch turns real seconds into clip seconds, as in advance: at pitch 2 an offset of 0.01
    // reads 0.02 further on.
    double at = offset * std::max(0.f, pitch);
    float sum = 0;
    for (auto& v : voices_) {
        if (!v.clip) continue;
        double t = v.position + at;
        if (v.loop && v.clip->length > 0) t = std::fmod(t, double(v.clip->length));
        sum += v.clip->sample(t) * v.volume;
    }
    return sum * gain;
}

TB_REGISTER(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("mute", &AudioSource::mute);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.property<bool>(
        "isPlaying", [](const AudioSource& s) { return s.isPlaying(); }, nullptr);
    t.method("Play", &AudioSource::play);
    t.method("Stop", &AudioSource::stop);
}

}  // namespace tb
