/*
 * Judges from environment variables, sockets in the runtime folder and device file names whether
 * sound output looks possible, without opening a device.
 */
#include "platform/audio/SoundDevices.h"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <system_error>

namespace tb {

namespace {

namespace fs = std::filesystem;

// A variable set to an empty string counts as unset.
bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

SoundDevices SoundDevices::detect(const std::string& deviceDir) {
    SoundDevices d;
    d.driverChosen = isSet("SDL_AUDIODRIVER");
    d.soundServer = isSet("PULSE_SERVER");
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        d.soundServer = d.soundServer || present(fs::path(runtime) / "pulse/native") ||
                        present(fs::path(runtime) / "pipewire-0");
    // The whole name must match: pcmC0D0p counts, the capture device pcmC0D0c does not.
    static const std::regex playback("pcmC[0-9]+D[0-9]+p");
    std::error_code ec;
    // A missing or unreadable folder sets ec, which ends the loop with playbackDevice still false.
    for (fs::directory_iterator it(deviceDir, ec), end; !ec && it != end; it.increment(ec))
        if (std::regex_match(it->path().filename().string(), playback)) {
            d.playbackDevice = true;
            break;
        }
    return d;
}

}  // namespace tb
