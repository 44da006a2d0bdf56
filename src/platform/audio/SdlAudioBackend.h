#pragma once
// Plays the mix on the sound device through SDL's queue: each frame renders the frame's worth of
// samples on the main thread, so no lock is shared with the device thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace tb {

class SdlAudioBackend : public AudioBackend {
  public:
    // An unopened device (no sound card, no driver) falls back to SDL's dummy driver.
    static std::unique_ptr<SdlAudioBackend> open();
    ~SdlAudioBackend() override;

    const char* name() const override { return "sdl"; }
    void frame(AudioSystem& system, float seconds) override;

  private:
    SdlAudioBackend() = default;
    uint32_t device_ = 0;
    int rate_ = 0;
    std::vector<float> buffer_;
};

}  // namespace tb
