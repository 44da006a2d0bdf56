/*
 * Feeds mono float samples to SDL's audio queue. open() probes the machine, starts SDL audio if
 * needed and opens the default device, storing the rate and reserving the buffer that frame()
 * relies on. frame() then tops the queue up with samples mixed by the caller's AudioSystem.
 */
#include "platform/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundDevices.h"
#include "platform/io/RuntimeDir.h"

namespace tb {

namespace {
constexpr int kRate = 44100;
constexpr float kQueueAhead = 0.05f;  // seconds kept queued, enough to ride out a slow frame
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string* whyNot) {
    auto fail = [&](std::string why) {
        if (whyNot) *whyNot = std::move(why);
        return nullptr;
    };
    ensureRuntimeDir();
    if (!SoundDevices::detect().worthOpening()) return fail("no sound card or sound server");
    const bool starting = !SDL_WasInit(SDL_INIT_AUDIO);
    if (starting && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(std::string("no audio driver: ") + SDL_GetError());
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        // The error text is read before SDL_QuitSubSystem, which could change it. Only a subsystem
        // started here is shut down.
        std::string why = std::string("the sound device does not open: ") + SDL_GetError();
        if (starting) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend);
    b->device_ = dev;
    b->rate_ = have.freq;
    // One second of mono samples; frame() renders no more than this capacity at once.
    b->buffer_.reserve(size_t(b->rate_));
    SDL_PauseAudioDevice(dev, 0);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_) SDL_CloseAudioDevice(device_);
}

void SdlAudioBackend::frame(AudioSystem& system, float seconds) {
    float queued = float(SDL_GetQueuedAudioSize(device_)) / (sizeof(float) * float(rate_));
    // At 44100 Hz, a 0.016 s frame with 0.03 s still queued wants 0.036 s, so 1587 samples; with
    // 0.066 s or more queued, nothing is added.
    float want = std::max(0.f, seconds + kQueueAhead - queued);
    size_t n = std::min(size_t(want * float(rate_)), buffer_.capacity());
    buffer_.resize(n);
    for (size_t i = 0; i < n; ++i) buffer_[i] = system.mix(double(i) / rate_);
    if (n) SDL_QueueAudio(device_, buffer_.data(), uint32_t(n * sizeof(float)));
}

}  // namespace tb
