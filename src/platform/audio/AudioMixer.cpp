/*
 * Stores one volume in decibels and converts it to a linear factor on demand. The field may be
 * written directly or through setFloat, because gain compares it with the value it last converted.
 */
#include "platform/audio/AudioMixer.h"

#include <cmath>

#include "platform/data/Registry.h"

namespace tb {

namespace {
constexpr const char* kVolume = "Volume";
constexpr float kSilenceDb = -80;
}  // namespace

bool AudioMixer::setFloat(const std::string& name, float value) {
    if (name != kVolume) return false;
    volumeDb = value;
    return true;
}

bool AudioMixer::getFloat(const std::string& name, float& value) const {
    if (name != kVolume) return false;
    value = volumeDb;
    return true;
}

float AudioMixer::gain() const {
    if (volumeDb != cachedDb_) {
        cachedDb_ = volumeDb;
        // -20 dB gives 0.1; the floor gives exactly 0, which lets a source skip its mix.
        cachedGain_ = volumeDb <= kSilenceDb ? 0.f : std::pow(10.f, volumeDb / 20.f);
    }
    return cachedGain_;
}

TB_REGISTER(AudioMixer) {
    t.field("Volume", &AudioMixer::volumeDb);
    t.method("SetFloat", &AudioMixer::setFloat);
}

}  // namespace tb
