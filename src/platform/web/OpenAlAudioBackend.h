#pragma once
// Plays the mix in the browser through the page's OpenAL (Web Audio underneath): each frame renders
// the frame's worth of samples on the main thread into a short buffer queued on one streaming
// source, as the desktop backend queues them for SDL. Browsers start audio only after a gesture;
// the page resumes the audio context on the first touch, and it is suspended while hidden.
#include <cstdint>
#include <deque>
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
    OpenAlAudioBackend() = default;
    void reclaim();

    void* device_ = nullptr;
    void* context_ = nullptr;
    uint32_t source_ = 0;
    std::vector<uint32_t> free_;     // buffers ready for new samples
    std::deque<uint32_t> queued_;    // in play order
    std::deque<int> queuedSamples_;  // length of each queued buffer
    int rate_ = 0;
    bool silenced_ = false;
    std::vector<float> mix_;
    std::vector<int16_t> pcm_;
};

}  // namespace tb
