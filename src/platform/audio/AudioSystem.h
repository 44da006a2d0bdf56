#pragma once
// The audio service of an engine (engine.system<AudioSystem>()): moves every live source on by
// the real frame time (sound keeps going while the game is paused) and hands the mix to the
// backend. Without a backend set, the null one keeps time so `isPlaying` is right headless.
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/EngineSystem.h"

namespace tb {

class Engine;
class AudioSource;

class AudioSystem : public EngineSystem {
  public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    void add(AudioSource* s) { sources_.push_back(s); }
    void remove(AudioSource* s) { std::erase(sources_, s); }
    const std::vector<AudioSource*>& sources() const { return sources_; }

    // Sum of every source at `offset` seconds after the current point, clamped to -1..1.
    float mix(double offset) const;

    void afterSequences() override;

  private:
    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
};

}  // namespace tb
