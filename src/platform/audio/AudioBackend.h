#pragma once
// Where mixed sound goes. The null backend only keeps time; the SDL backend plays it.
namespace tb {

class AudioSystem;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Called once per frame after the sources moved on, with the real frame time.
    virtual void frame(AudioSystem& system, float seconds) {}
};

class NullAudioBackend : public AudioBackend {
  public:
    const char* name() const override { return "null"; }
};

}  // namespace tb
