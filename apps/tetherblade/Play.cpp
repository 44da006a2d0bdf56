#include "Play.h"

#include "BotCommand.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "level/DebugOverlaySwitch.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/render/FramePacer.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Offscreen.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Window.h"
#include "platform/services/Application.h"
#include "platform/services/UrlOpener.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/sim/ScenarioTouches.h"
#include "platform/ui/TouchInput.h"
#include "world/DebugOverlay.h"

namespace tb {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kMaxFrameTime = 0.1f;          // seconds; a stall does not become one huge step
constexpr float kRecordFrameTime = 1 / 60.0f;  // seconds; recorded sessions step at this fixed rate
constexpr int kRecordMaxCatchUp = 6;           // frames per loop at most while catching up
constexpr int kHeadlessFrames = 180;           // 3 s at 1/60 s
const char* const kDemoScene = "scenes/demo.json";
const char* const kShotsDir = "out/screenshots";  // under the current folder unless --shots names one

// Loads a build index, or the demo scene by path when none was asked for. Returns the build
// index that was loaded (-1 for a scene outside the build list), or nullopt after an error.
std::optional<int> loadStartScene(Engine& engine, int requested, bool demoByDefault) {
    auto& list = engine.scenes.buildList;
    int index = requested;
    if (index < 0 && demoByDefault) {
        auto it = std::find(list.begin(), list.end(), kDemoScene);
        if (it == list.end()) {
            engine.scenes.loadScenePath(kDemoScene);
            return -1;
        }
        index = int(it - list.begin());
    }
    if (index < 0) index = 0;
    if (index >= int(list.size())) {
        std::cerr << "play: no scene at build index " << index << " (the build list has " << list.size()
                  << " scenes)\n";
        return std::nullopt;
    }
    engine.scenes.loadScene(index);
    return index;
}

bool writeScenario(const ScenarioRecorder& recorder, const std::string& path, int scene, int frames) {
    std::ofstream out(path, std::ios::trunc);
    out << recorder.toScenario(scene, frames, kRecordFrameTime).dump(2) << '\n';
    out.close();
    if (!out) {
        std::cerr << "play: cannot write the recorded scenario to " << path << '\n';
        return false;
    }
    std::cout << "recorded " << frames << " frames to " << path << '\n';
    return true;
}

// The renderer's name, and the API when it is OpenGL ES, for the start-up line.
std::string contextName(const GlBackend& backend) {
    return GlBackend::rendererName() + (backend.isEs() ? ", OpenGL ES" : "");
}

void setUp(Engine& engine, const PlayOptions& options) {
    installData(engine, defaultDataRoot());
    urlOpener(engine).spawn = UrlOpener::spawnDetached;  // the player's own browser; sim opens none
    if (!options.persistentDir.empty()) setPersistentFolder(engine, options.persistentDir);
    preferences(engine);  // opened now, so a damaged store is set aside before play
    DebugOverlay::enabled(engine) = options.debugOverlay;
    engine.system<DebugOverlaySwitch>();
}

// Without a display and without a scene asked for, the bot plays level 1 by touch and the run's
// screenshots and contact sheet land in the screenshot folder. Its saves go to a fresh folder
// unless --data-dir names one, so the player's own progress is left alone.
int playBotHeadless(const PlayOptions& options) {
    std::vector<std::string> args{"1"};
    std::string why;
    if (OffscreenContext::create(1280, 720, &why, options.gles)) {
        args.insert(args.end(), {"--shots", options.shotsDir.empty() ? kShotsDir : options.shotsDir});
    } else
        std::cout << "no screenshots: offscreen GL is not available (" << why << ")\n";
    if (!options.persistentDir.empty()) args.insert(args.end(), {"--data-dir", options.persistentDir});
    std::cout << "no display: the bot plays level 1 headless at 1/60 s" << std::endl;
    return botCommand(args, std::cout, std::cerr);
}

int playHeadless(const PlayOptions& options) {
    std::string why;
    // Declared before the engine: the GL backend inside it needs the context until it is gone.
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1280, 720, &why, options.gles);
    Engine engine;
    engine.screenWidth = 1280;
    engine.screenHeight = 720;
    GlBackend* backend = nullptr;
    if (gl) {
        try {
            auto b = std::make_unique<GlBackend>();
            b->setOutput(gl->framebuffer());
            backend = b.get();
            engine.system<RenderSystem>().setBackend(std::move(b));
        } catch (const std::runtime_error& e) {
            why = e.what();
        }
    }
    fs::path shots = fs::absolute(options.shotsDir.empty() ? fs::path(kShotsDir) : fs::path(options.shotsDir))
                         .lexically_normal();
    if (backend) {
        std::error_code ec;
        fs::create_directories(shots, ec);
        if (ec) {
            std::cerr << "play: cannot create the screenshot folder " << shots.string() << ": "
                      << ec.message() << '\n';
            return 1;
        }
    }
    try {
        setUp(engine, options);
        engine.random.setSeed(0);
        std::optional<int> scene = loadStartScene(engine, options.scene, true);
        if (!scene) return 1;
        std::vector<std::string> written;
        const int shotFrames[] = {1, kHeadlessFrames / 2, kHeadlessFrames};
        for (int f = 1; f <= kHeadlessFrames; ++f) {
            engine.frame(1 / 60.0f);
            if (!backend ||
                std::find(std::begin(shotFrames), std::end(shotFrames), f) == std::end(shotFrames))
                continue;
            std::string name = "tetherblade_scene" + std::to_string(std::max(*scene, 0)) + "_frame" +
                               std::to_string(f) + ".png";
            fs::path file = shots / name;
            if (!writePng(file.string(), backend->readPixels(1280, 720), 1280, 720)) {
                std::cerr << "play: cannot write the screenshot " << file.string() << '\n';
                return 1;
            }
            written.push_back(name);
        }
        engine.quit();
        std::cout << "no display: ran \"" << engine.scenes.activeScene().path << "\" headless for "
                  << kHeadlessFrames << " frames at 1/60 s with the "
                  << (backend ? "offscreen GL backend (" + contextName(*backend) + ")" : "null backend")
                  << '\n';
        if (backend) {
            std::cout << "screenshots in " << shots.string() << ":";
            for (auto& w : written) std::cout << ' ' << w;
            std::cout << '\n';
        } else
            std::cout << "no screenshots: offscreen GL is not available (" << why << ")\n";
        if (!options.recordPath.empty() &&
            !writeScenario(ScenarioRecorder{}, options.recordPath, std::max(*scene, 0), kHeadlessFrames))
            return 1;
    } catch (const DataError& e) {
        std::cerr << e.what() << '\n';
        return 3;
    }
    return 0;
}

int playWindowed(Window& window, const PlayOptions& options) {
    Engine engine;
    RenderSystem& render = engine.system<RenderSystem>();
    GlBackend* backend = nullptr;
    try {
        auto gl = std::make_unique<GlBackend>();
        backend = gl.get();
        render.setBackend(std::move(gl));
        // No sound device is not an error: the null backend keeps time instead.
        std::string whyNoAudio;
        if (auto audio = SdlAudioBackend::open(&whyNoAudio))
            engine.system<AudioSystem>().setBackend(std::move(audio));
        else
            std::cout << "audio is off: " << whyNoAudio << '\n';
    } catch (const std::runtime_error& e) {
        std::cerr << "play: " << e.what() << '\n';
        return 1;
    }
    const bool recording = !options.recordPath.empty();
    ScenarioRecorder recorder;
    int framesRun = 0;  // also the index of the next frame, which is what the replay counts in
    // Every queued touch, the keyboard's included, so the replay drives the controls the same way.
    if (recording)
        engine.system<TouchInput>().setListener([&](const TouchEvent& e) { recorder.record(framesRun, e); });
    std::optional<int> scene;
    try {
        setUp(engine, options);
        if (recording) engine.random.setSeed(0);  // the seed the replay starts with
        // Loads take the frames they take in the replay, which waits for each one.
        if (recording) engine.scenes.waitForLoads = true;
        window.pump(engine);
        scene = loadStartScene(engine, options.scene, false);
        if (!scene) return 1;
        std::cout << "playing \"" << engine.scenes.activeScene().path << "\" in a window ("
                  << contextName(*backend) << "); Escape or closing the window quits" << std::endl;

        FramePacer pacer;
        auto last = Clock::now();
        double owed = 0;  // seconds of real time not yet stepped (recording only)
        // The quit button asks for the end as a closed window does.
        while (window.pump(engine) && !quitRequested(engine)) {
            auto now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (recording) {
                // Fixed steps keep up with real time, so the replay at that step matches the session.
                owed = std::min(owed + dt, double(kRecordFrameTime * kRecordMaxCatchUp));
                int steps = 0;
                while (owed >= kRecordFrameTime) {
                    owed -= kRecordFrameTime;
                    engine.frame(kRecordFrameTime);
                    ++framesRun;
                    ++steps;
                }
                if (steps == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
            } else {
                engine.frame(std::clamp(framesRun == 0 ? 1 / 60.0f : dt, 0.0f, kMaxFrameTime));
                ++framesRun;
            }
            window.swap();
            pacer.wait(render.settings().targetFrameRate);
        }
        engine.quit();
    } catch (const DataError& e) {
        std::cerr << e.what() << '\n';
        return 3;
    }
    if (recording && !writeScenario(recorder, options.recordPath, *scene, framesRun)) return 1;
    return 0;
}

}  // namespace

std::string recordPathProblem(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "is a folder, not a file";
    const bool existed = fs::exists(path, ec);
    errno = 0;
    // Opened to append, so a file already there is left as it is until the session writes it.
    bool writable = bool(std::ofstream(path, std::ios::app));
    const int why = errno;
    if (!existed) fs::remove(path, ec);
    if (!writable)
        return std::string("cannot be written (") + (why ? std::strerror(why) : "cannot open") + ")";
    return "";
}

int play(const PlayOptions& options) {
    if (!options.recordPath.empty()) {
        if (std::string why = recordPathProblem(options.recordPath); !why.empty()) {
            std::cerr << "play: cannot record to \"" << options.recordPath << "\": " << why << '\n';
            return 1;
        }
    }
    if (Window::hasDisplay()) {
        Window window;
        Window::Options wo;
        // A recorded session keeps the engine's default screen, which is the size replays run at.
        wo.resizable = options.recordPath.empty();
        wo.gles = options.gles;
        std::string error;
        if (window.open(wo, &error)) return playWindowed(window, options);
        std::cerr << "play: no window (" << error << "), running headless\n";
    }
    if (options.scene < 0 && options.recordPath.empty()) return playBotHeadless(options);
    return playHeadless(options);
}

int simWithShots(const std::string& scenarioPath, const std::string& persistentDir,
                 const std::string& shotsDir, int every, bool gles, bool debugOverlay) {
    std::string why;
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1280, 720, &why, gles);
    if (!gl) {
        std::cerr << "sim: no screenshots: offscreen GL is not available (" << why << ")\n";
        return kScenarioUsage;
    }
    fs::path shots = fs::absolute(shotsDir).lexically_normal();
    std::error_code ec;
    fs::create_directories(shots, ec);
    if (ec) {
        std::cerr << "sim: cannot create the screenshot folder " << shots.string() << ": " << ec.message()
                  << '\n';
        return kScenarioUsage;
    }
    const std::string stem = fs::path(scenarioPath).stem().stem().string();
    GlBackend* backend = nullptr;
    bool failed = false;
    ScenarioOptions options;
    options.persistentDir = persistentDir;
    options.prepare = [&](Engine& engine) {
        DebugOverlay::enabled(engine) = debugOverlay;
        engine.screenWidth = 1280;
        engine.screenHeight = 720;
        auto b = std::make_unique<GlBackend>();
        b->setOutput(gl->framebuffer());
        backend = b.get();
        engine.system<RenderSystem>().setBackend(std::move(b));
    };
    options.afterFrame = [&](Engine&, int frame) {
        if (failed || frame % every != 0) return;
        fs::path file = shots / (stem + "_frame" + std::to_string(frame) + ".png");
        if (!writePng(file.string(), backend->readPixels(1280, 720), 1280, 720)) {
            std::cerr << "sim: cannot write the screenshot " << file.string() << '\n';
            failed = true;
        }
    };
    int status = runScenarioFile(scenarioPath, options, std::cout, std::cerr);
    return failed && status == kScenarioOk ? kScenarioUsage : status;
}

}  // namespace tb
