/*
 * Plays a short beep through a source and checks which voices sound and how loud the mix is.
 * Engine frames of 0.02 s move playback on, while mix() reads the level directly, without a frame.
 * The last test samples a bare clip to check its envelope.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"

namespace tb {
namespace {

class AudioSourceTest : public ::testing::Test {
  protected:
    // Must be declared before source, whose initializer creates its object on this engine.
    Engine engine;
    AudioSource* source = engine.createObject("Speaker")->addComponent<AudioSource>();
    std::shared_ptr<AudioClip> beep = [] {
        auto c = std::make_shared<AudioClip>();
        c->length = 0.1f;
        return c;
    }();
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02f);
    }
};

TEST_F(AudioSourceTest, OneShotPlaysForItsLengthScaledByPitchEvenWhilePaused) {
    engine.time.timeScale = 0;  // sound keeps real time
    source->pitch = 2;
    source->playOneShot(beep);
    EXPECT_TRUE(source->isPlaying());
    frames(2);  // 0.04 s at pitch 2 = 0.08 s of a 0.1 s clip
    EXPECT_TRUE(source->isPlaying());
    // The third frame brings the position to 0.12 s, past the end of the clip.
    frames(1);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, OverlappingOneShotsReuseTheOldestVoiceWhenFull) {
    // No frame runs in between, so no voice has finished: the last four calls find every one-shot
    // slot taken.
    for (int i = 0; i < AudioSource::kMaxVoices + 3; ++i) source->playOneShot(beep);
    int sounding = 0;
    for (auto& v : source->voices()) sounding += v.clip != nullptr;
    EXPECT_EQ(sounding, AudioSource::kMaxVoices - 1);  // slot 0 is the main clip's
    source->clip = beep;
    source->loop = true;
    source->play();
    // 0.4 s is four times the clip's length, so only looping can keep the source playing.
    frames(20);
    EXPECT_TRUE(source->isPlaying());  // the looping main clip goes on
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, MixerVolumeInDecibelsScalesTheMixAndMuteSilencesIt) {
    auto mixer = std::make_shared<AudioMixer>();
    source->outputAudioMixerGroup = mixer;
    source->clip = beep;
    source->play();
    float full = source->mix(0.0011);
    // A zero sample here would let the scaled comparisons below pass without proving anything.
    ASSERT_NE(full, 0.f);
    EXPECT_TRUE(mixer->setFloat("Volume", -20));
    // Decibels become a factor of 10^(dB / 20), so -20 gives 0.1.
    EXPECT_NEAR(source->mix(0.0011), full * 0.1f, 1e-6f);
    EXPECT_FALSE(mixer->setFloat("Pitch", 1));
    mixer->setFloat("Volume", -80);
    // By that formula -80 would still give 0.0001; the mixer treats it as full silence.
    EXPECT_EQ(source->mix(0.0011), 0.f);
    // Back to full level, so that the silence below comes from mute alone.
    mixer->setFloat("Volume", 0);
    source->mute = true;
    EXPECT_EQ(engine.system<AudioSystem>().mix(0.0011), 0.f);
}

TEST(AudioClipTest, AnAttackSwellsLinearlyFromSilenceThenTheDecayAlone) {
    AudioClip c;
    c.wave = Waveform::Square;  // +1 over the first half period, so the envelope shows directly
    c.frequency = 1;
    c.volume = 1;
    c.decay = 0;
    c.length = 1;
    EXPECT_EQ(c.sample(0.1), 1.f);  // no attack: full at once
    c.attack = 0.2f;
    EXPECT_EQ(c.sample(0), 0.f);
    EXPECT_NEAR(c.sample(0.05), 0.25f, 1e-6f);
    EXPECT_NEAR(c.sample(0.1), 0.5f, 1e-6f);
    EXPECT_EQ(c.sample(0.3), 1.f);
    c.decay = 2;
    // The decay counts from the start of the clip, not from the end of the attack: the exponent
    // uses 0.4 s, not 0.2.
    EXPECT_NEAR(c.sample(0.4), std::exp(-2 * 0.4f), 1e-6f);
}

}  // namespace
}  // namespace tb
