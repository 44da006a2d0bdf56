#pragma once
// What a machine offers for sound, looked at before SDL opens anything: asking the sound
// libraries for a device that is not there makes them print their failures to stderr.
#include <string>

namespace tb {

struct SoundDevices {
    bool driverChosen = false;    // SDL_AUDIODRIVER names a driver: the user's choice is tried as it is
    bool soundServer = false;     // PULSE_SERVER, or a PulseAudio or PipeWire socket in the runtime folder
    bool playbackDevice = false;  // an ALSA playback device (pcmC<card>D<device>p) in `deviceDir`

    // Reads the environment and the sound device folder.
    static SoundDevices detect(const std::string& deviceDir = "/dev/snd");

    // Whether opening a sound device is worth trying; when not, audio is off.
    bool worthOpening() const { return driverChosen || soundServer || playbackDevice; }
};

}  // namespace tb
