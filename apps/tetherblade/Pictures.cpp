/*
 * Renders the scenes of the build list to PNG files without a window. picturesCommand checks the
 * command line and fills a PictureOptions; pictures then makes the GL context and the folders and
 * calls picture for one scene after another. Each scene gets its own engine, backend and save
 * folder, so none sees what another left behind, while one GL context serves them all. The first
 * failure ends the walk.
 */
#include "Pictures.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Offscreen.h"
#include "platform/render/RenderSystem.h"

namespace tb {

namespace {

namespace fs = std::filesystem;

// Draws build index `index` after the asked frames and writes it; false after an error, told.
bool picture(OffscreenContext& gl, const PictureOptions& options, const std::string& saves, int index,
             const fs::path& file) {
    Engine engine;
    engine.screenWidth = options.width;
    engine.screenHeight = options.height;
    auto backend = std::make_unique<GlBackend>();
    backend->setOutput(gl.framebuffer());
    // Taken before the move below hands the backend to the render system, because the pixels are
    // read through it later. It is valid only as long as the engine keeps that backend.
    GlBackend& drawn = *backend;
    engine.system<RenderSystem>().setBackend(std::move(backend));
    installData(engine, defaultDataRoot());
    setPersistentFolder(engine, saves);
    preferences(engine);
    engine.scenes.waitForLoads = true;  // loads take the same frames in every run
    // A fixed seed together with the fixed step below makes the random numbers repeat from run to
    // run.
    engine.random.setSeed(0);
    engine.scenes.loadScene(index);
    for (int f = 0; f < options.frames; ++f) engine.frame(1 / 60.0f);
    // Read before quit, while the engine is still running the scene.
    const bool written = writePng(file.string(), drawn.readPixels(options.width, options.height),
                                  options.width, options.height);
    engine.quit();
    if (!written) std::cerr << "pictures: cannot write " << file.string() << '\n';
    return written;
}

}  // namespace

int pictures(const PictureOptions& options) {
    std::string why;
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(options.width, options.height, &why);
    if (!gl) {
        std::cerr << "pictures: offscreen GL is not available (" << why << ")\n";
        return 1;
    }
    const fs::path out = fs::absolute(options.outDir).lexically_normal();
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::cerr << "pictures: cannot create the folder " << out.string() << ": " << ec.message() << '\n';
        return 1;
    }
    // Each scene starts from no saved progress, in a fresh folder of its own.
    const fs::path temp = fs::temp_directory_path(ec);
    std::string scratch = ((ec ? fs::path("/tmp") : temp) / "tetherblade-pictures-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) {
        std::cerr << "pictures: cannot make a folder for the run's saves\n";
        return 1;
    }
    int status = 0;
    try {
        // Serves only to read the build list; it loads no scene and draws nothing.
        Engine list;
        installData(list, defaultDataRoot());
        for (int i = 0; i < int(list.scenes.buildList.size()) && status == 0; ++i) {
            const fs::path file = out / (fs::path(list.scenes.buildList[size_t(i)]).stem().string() + ".png");
            // Named by build index, so scene 3 saves in folder "3" even under --data-dir.
            const fs::path saves =
                (options.persistentDir.empty() ? fs::path(scratch) : fs::path(options.persistentDir)) /
                std::to_string(i);
            fs::create_directories(saves, ec);
            // symlink_status does not follow links, so a link in this place is refused even when
            // it leads to a folder, which create_directories would accept.
            if (ec || !fs::is_directory(fs::symlink_status(saves))) {
                std::cerr << "pictures: the save folder " << saves.string()
                          << " is not a folder it can make\n";
                status = 1;
            } else if (!picture(*gl, options, saves.string(), i, file))
                status = 1;
            else
                std::cout << file.string() << '\n';
        }
    } catch (const DataError& e) {
        std::cerr << e.what() << '\n';
        status = 3;
    }
    // Reached after success, a failed scene and a DataError alike. An error in removing the folder
    // does not change the status.
    fs::remove_all(scratch, ec);
    return status;
}

namespace {
// A whole number from lo to hi, read as one ("12x", "1e3" and overflow are not numbers).
bool wholeNumber(std::string_view text, int lo, int hi, int& out) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
        return false;
    // Set only on success, so a refused text leaves the caller's default as it was.
    out = n;
    return true;
}
// 4096 px a side is what every GPU draws offscreen; 36,000 frames are ten minutes of play.
constexpr int kMaxSide = 4096, kMaxFrames = 36000;
}  // namespace

int picturesCommand(const std::vector<std::string>& args) {
    PictureOptions options;
    // Returns the exit status as well, so a caller can print the usage and leave in one statement.
    auto usage = [] {
        std::cerr << "usage: tetherblade pictures DIR [--size WxH] [--frames N] [--data-dir DIR]\n";
        return 1;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option given last, without its value, matches none of the option branches; its "--"
        // keeps it from being taken as the folder, so it ends in the usage.
        const bool hasValue = i + 1 < args.size();
        if (a == "--size" && hasValue) {
            const std::string_view v = args[++i];
            const size_t x = v.find('x');
            // "480x270" splits at index 3 into "480" and "270". "480x" leaves an empty height and
            // "1x2x3" leaves "2x3", and wholeNumber refuses both.
            if (x == std::string_view::npos || !wholeNumber(v.substr(0, x), 1, kMaxSide, options.width) ||
                !wholeNumber(v.substr(x + 1), 1, kMaxSide, options.height)) {
                std::cerr << "--size needs WIDTHxHEIGHT (1 to " << kMaxSide << " each), not \"" << args[i]
                          << "\"\n";
                return 1;
            }
        } else if (a == "--frames" && hasValue) {
            if (!wholeNumber(args[++i], 1, kMaxFrames, options.frames)) {
                std::cerr << "--frames needs a frame count (1 to " << kMaxFrames << "), not \"" << args[i]
                          << "\"\n";
                return 1;
            }
        } else if (a == "--data-dir" && hasValue) {
            options.persistentDir = args[++i];
        } else if (options.outDir.empty() && a.rfind("--", 0) != 0) {
            options.outDir = a;
        } else {
            return usage();
        }
    }
    return options.outDir.empty() ? usage() : pictures(options);
}

}  // namespace tb
