#pragma once
// Plays clips: one looping or one-shot main clip and overlapping one-shots, each with the
// source's pitch and volume, routed through an optional mixer.
#include <array>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Component.h"

namespace tb {

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioMixer> outputAudioMixerGroup;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback rate; 2 is an octave up
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    void play();
    void stop();
    void playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    bool isPlaying() const;

    // One sounding clip. Fixed capacity: playing allocates nothing.
    struct Voice {
        const AudioClip* clip = nullptr;
        double position = 0;  // seconds into the clip
        float volume = 0;
        bool loop = false;
    };
    static constexpr int kMaxVoices = 8;
    const std::array<Voice, kMaxVoices>& voices() const { return voices_; }
    // Moves every voice on by `seconds` of real time; ended voices fall silent.
    void advance(double seconds);
    // Sum of the voices at `offset` seconds from now, with volume, mute and the mixer applied.
    float mix(double offset) const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

  private:
    void start(const AudioClip* c, float v, bool looping, int slot);
    std::array<Voice, kMaxVoices> voices_{};
    std::shared_ptr<AudioClip> held_[kMaxVoices];  // keeps clips alive while they sound
};

}  // namespace tb
