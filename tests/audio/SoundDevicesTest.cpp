/*
 * Checks the decision whether opening sound output is worth trying, made from the files in a
 * device folder and from environment variables. Each case builds its own folders under a temporary
 * root, overrides the three variables and compares the answer of detect(). The overrides end with
 * the loop body, so one case cannot affect the next.
 */
#include "platform/audio/SoundDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets (or with nullopt, unsets) an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the change, because setenv and unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist, which differs from an empty value,
        // so it is removed again.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SoundDevices, SoundIsTriedOnlyWhereAPlaybackDeviceAServerOrAChosenDriverIsThere) {
    // The process id keeps test runs at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("tb_sound_" + std::to_string(::getpid()));
    struct Case {
        const char* name;
        std::vector<const char*> devices;       // files in the device folder
        std::vector<const char*> runtimeFiles;  // files in the runtime folder
        const char* pulseServer;
        const char* driver;
        bool worthOpening;
    };
    // In ALSA device names a final p marks playback and a final c capture, so pcmC0D0c does not
    // count while pcmC1D3p does, though it is neither the first card nor the first device.
    const Case cases[] = {
        {"nothing at all", {}, {}, nullptr, nullptr, false},
        {"capture and control devices only",
         {"controlC0", "pcmC0D0c", "timer", "seq"},
         {},
         nullptr,
         nullptr,
         false},
        {"a playback device", {"controlC0", "pcmC1D3p"}, {}, nullptr, nullptr, true},
        {"a PulseAudio socket", {}, {"pulse/native"}, nullptr, nullptr, true},
        {"a PipeWire socket", {}, {"pipewire-0"}, nullptr, nullptr, true},
        {"a PulseAudio server address", {}, {}, "tcp:host", nullptr, true},
        {"a driver the user chose", {}, {}, nullptr, "disk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files of the previous case, which could otherwise turn a false into a true.
        fs::remove_all(root);
        fs::create_directories(root / "snd");
        fs::create_directories(root / "run");
        // Creates empty plain files, so the detection has to go by names and existence rather than
        // by opening a device.
        for (const char* d : c.devices) std::ofstream(root / "snd" / d);
        for (const char* f : c.runtimeFiles) {
            // A name such as pulse/native has a folder of its own, and ofstream does not create
            // folders.
            fs::create_directories((root / "run" / f).parent_path());
            std::ofstream(root / "run" / f);
        }
        // All three variables are set or removed in each case; otherwise the sound server of the
        // desktop running the test would decide the result.
        ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "run").string());
        ScopedEnv pulse("PULSE_SERVER",
                        c.pulseServer ? std::optional<std::string>(c.pulseServer) : std::nullopt);
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver ? std::optional<std::string>(c.driver) : std::nullopt);
        EXPECT_EQ(tb::SoundDevices::detect((root / "snd").string()).worthOpening(), c.worthOpening);
    }
    // A machine without the device folder at all.
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv pulse("PULSE_SERVER", std::nullopt);
    ScopedEnv driver("SDL_AUDIODRIVER", std::nullopt);
    // A folder that does not exist must count as having no devices, not raise an error.
    EXPECT_FALSE(tb::SoundDevices::detect((root / "missing").string()).worthOpening());
    fs::remove_all(root);
}

}  // namespace
