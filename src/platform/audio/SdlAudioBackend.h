#pragma once
// Plays the mix on the sound device through SDL's queue: each frame renders the frame's worth of
// samples on the main thread, so no lock is shared with the device thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace tb {

class SdlAudioBackend : public AudioBackend {
  public:
    // Opens the default sound device; nullptr when there is none (no sound card, no sound server)
    // or it will not open, with the reason in `whyNot`. The engine's null backend then keeps time.
    // Machines without sound are recognised before SDL starts its audio, so they stay quiet.
    static std::unique_ptr<SdlAudioBackend> open(std::string* whyNot = nullptr);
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
