#pragma once
// Plays the mix in the browser through the page's OpenAL (Web Audio underneath): each frame renders
// the frame's worth of samples on the main thread into a short buffer queued on one streaming
// source, as the desktop backend queues them for SDL. Browsers start audio only after a gesture;
// the page resumes the audio context on the first touch, and it is suspended while hidden.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace tb {

class OpenAlAudioBackend : public AudioBackend {
  public:
    // nullptr (with the reason) when the page has no audio.
    static std::unique_ptr<OpenAlAudioBackend> open(std::string* whyNot = nullptr);
    ~OpenAlAudioBackend() override;

    const char* name() const override { return "openal"; }
    void frame(AudioSystem& system, float seconds) override;
    // Stops and restarts the output (the page hidden and shown again).
    void setSilenced(bool silenced);

  private:
    static constexpr int kBuffers = 16;  // enough for the time kept queued in frame-sized pieces

    OpenAlAudioBackend() = default;
    void reclaim();

    void* device_ = nullptr;
    void* context_ = nullptr;
    uint32_t source_ = 0;
    // The buffers in a ring, played in order: `queued_` of them from `head_` are on the source,
    // the rest are free for new samples.
    std::array<uint32_t, kBuffers> buffers_{};
    std::array<int, kBuffers> samples_{};  // samples held by each queued buffer
    int head_ = 0, queued_ = 0;
    int rate_ = 0;
    bool silenced_ = false;
    std::vector<int16_t> pcm_;  // one frame's samples, kept for its capacity
};

}  // namespace tb
