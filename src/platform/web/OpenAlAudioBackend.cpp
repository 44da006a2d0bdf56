/*
 * Keeps a short stretch of mixed sound queued ahead of what is being heard. A frame first takes
 * back the buffers OpenAL has finished, then measures what is still unplayed and mixes only the
 * shortfall into the next free ring slot. The ring's head and count must mirror the source's own
 * queue, so they change together with the queue and unqueue calls. The OpenAL calls work on the
 * context that opening makes current.
 */
#include "platform/web/OpenAlAudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"

namespace tb {

namespace {
constexpr int kRate = 44100;
constexpr float kQueueAhead = 0.08f;  // seconds kept queued: a browser frame can come late
}  // namespace

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::open(std::string* whyNot) {
    auto fail = [&](const char* why) {
        if (whyNot) *whyNot = why;
        return nullptr;
    };
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return fail("the page has no audio output (Web Audio is unavailable)");
    ALCcontext* context = alcCreateContext(device, nullptr);
    // A context can be created and still fail to become current, so it is destroyed here before
    // its device is closed.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return fail("the page's audio context does not start");
    }
    std::unique_ptr<OpenAlAudioBackend> b(new OpenAlAudioBackend);
    b->device_ = device;
    b->context_ = context;
    b->rate_ = kRate;
    alGenSources(1, &b->source_);
    alGenBuffers(kBuffers, b->buffers_.data());
    // The page suspends and resumes this context (hidden page, first touch).
    EM_ASM({ Module.tbAudioContext = AL.currentCtx ? AL.currentCtx.audioCtx : null; });
    // One second of samples: frame() caps its request at this capacity, so the resize there never
    // reallocates.
    b->pcm_.reserve(size_t(kRate));
    return b;
}

// The order matters: a buffer still attached to a source cannot be deleted, and both need the
// context that goes after them.
OpenAlAudioBackend::~OpenAlAudioBackend() {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// Buffers finish in the order they were queued, so the oldest is always at head_.
void OpenAlAudioBackend::reclaim() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && queued_ > 0; --processed, --queued_) {
        ALuint b = buffers_[size_t(head_)];
        alSourceUnqueueBuffers(source_, 1, &b);
        head_ = (head_ + 1) % kBuffers;
    }
}

void OpenAlAudioBackend::frame(AudioSystem& system, float seconds) {
    reclaim();
    // With all 16 queued, the next slot would be head_ itself, which is still in use.
    if (silenced_ || queued_ == kBuffers) return;
    ALint offset = 0;  // samples of the oldest queued buffer already played
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    // Three buffers of 735 samples with 200 already played leave 2005.
    int queuedSamples = -offset;
    for (int i = 0; i < queued_; ++i) queuedSamples += samples_[size_t((head_ + i) % kBuffers)];
    float queued = float(std::max(0, queuedSamples)) / float(rate_);
    // A 0.02 s frame with 0.05 s still queued wants 0.05 s more, about 2205 samples.
    float want = std::max(0.f, seconds + kQueueAhead - queued);
    size_t n = std::min(size_t(want * float(rate_)), pcm_.capacity());
    if (n == 0) return;
    pcm_.resize(n);
    // Clamping keeps loud mixes from wrapping around in 16 bits; 0.5 becomes 16384.
    for (size_t i = 0; i < n; ++i)
        pcm_[i] = int16_t(std::lround(std::clamp(system.mix(double(i) / rate_), -1.0f, 1.0f) * 32767.0f));
    // With head_ at 14 and 3 queued, the free slot is 17 % 16 = 1.
    const int slot = (head_ + queued_) % kBuffers;
    ALuint b = buffers_[size_t(slot)];
    alBufferData(b, AL_FORMAT_MONO16, pcm_.data(), ALsizei(n * sizeof(int16_t)), rate_);
    alSourceQueueBuffers(source_, 1, &b);
    samples_[size_t(slot)] = int(n);
    ++queued_;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);  // first frame, or it ran dry
}

void OpenAlAudioBackend::setSilenced(bool silenced) {
    if (silenced == silenced_) return;
    silenced_ = silenced;
    if (silenced) {
        // What was queued would play on after the page hid: drop it.
        alSourceStop(source_);
        // Stopping marks the whole queue as processed, so this empties the ring.
        reclaim();
    }
    // The Web Audio context under OpenAL is suspended too, so the page uses no audio while hidden.
    EM_ASM(
        {
            if (Module.tbSetAudioSuspended) Module.tbSetAudioSuspended($0);
        },
        silenced ? 1 : 0);
}

}  // namespace tb
