/*
 * Sums the registered sources and drives the backend each frame. The backend runs before the
 * sources advance, so offsets it passes to mix count from positions that do not yet include this
 * frame's time.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

namespace tb {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), backend_(std::make_unique<NullAudioBackend>()) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    // Null selects the silent backend, so backend_ can be dereferenced unchecked.
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

float AudioSystem::mix(double offset) const {
    float sum = 0;
    for (AudioSource* s : sources_) sum += s->mix(offset);
    return std::clamp(sum, -1.f, 1.f);
}

void AudioSystem::afterSequences() {
    float dt = engine_.time.unscaledDeltaTime;
    backend_->frame(*this, dt);
    for (AudioSource* s : sources_) s->advance(dt);
}

}  // namespace tb
