/*
 * Turns a command line into one bot run and the files made from it. The arguments fill a
 * BotRunOptions, and screenshots and touch recording are attached to it as callbacks, so
 * runBotLevel drives them while it plays. The callbacks refer to locals of botCommand, such as the
 * backend pointer, the thumbnails and the frame counter, which must therefore outlive the run. The
 * screenshot callbacks are set first because the recording ones wrap them. The scenario and the
 * contact sheet need the whole run and are written after it ends.
 */
#include "BotCommand.h"

#include <unistd.h>
#include <charconv>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "Play.h"
#include "bot/BotRun.h"
#include "platform/core/Engine.h"
#include "platform/data/DataError.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Offscreen.h"
#include "platform/render/RenderSystem.h"
#include "platform/sim/ScenarioTouches.h"
#include "platform/ui/TouchInput.h"

namespace tb {

namespace {

namespace fs = std::filesystem;

constexpr int kShotWidth = 1280, kShotHeight = 720;
constexpr int kShotEvery = 120;                       // frames between screenshots: 2 s at 1/60 s
constexpr int kThumbWidth = 320, kThumbHeight = 180;  // pixels of one picture on the contact sheet
constexpr int kSheetColumns = 4, kSheetMost = 12;     // pictures per row, pictures on the sheet

const char* const kUsage =
    "usage: tetherblade bot LEVEL [--data-dir DIR] [--aim-error DEG] [--shots DIR] [--record FILE]\n"
    "plays level LEVEL (1 is the first) by touch, prints its timeline; exits 0 when the level was\n"
    "completed, 1 when the bot died out of lives or ran out of time; --record writes its touches\n"
    "as a scenario that replays the run\n";

// A box-filtered copy of a bottom-row-first RGBA frame.
std::vector<uint8_t> thumbnail(const std::vector<uint8_t>& px) {
    std::vector<uint8_t> out(size_t(kThumbWidth) * kThumbHeight * 4);
    // Both ratios must be whole: 1280 / 320 and 720 / 180 are 4, so each output pixel averages a 4
    // by 4 block. With a remainder, the frame's last columns or rows would be left out.
    const int fx = kShotWidth / kThumbWidth, fy = kShotHeight / kThumbHeight;
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int j = 0; j < fy; ++j)
                    for (int i = 0; i < fx; ++i)
                        sum += px[(size_t(y * fy + j) * kShotWidth + size_t(x * fx + i)) * 4 + size_t(c)];
                // Sixteen samples of at most 255 sum to at most 4080, so the average, rounded
                // down, fits a byte.
                out[(size_t(y) * kThumbWidth + size_t(x)) * 4 + size_t(c)] = uint8_t(sum / (fx * fy));
            }
    return out;
}

// Up to kSheetMost thumbnails, evenly picked, in rows of kSheetColumns, first at the top left.
bool writeContactSheet(const std::string& path, const std::vector<std::vector<uint8_t>>& thumbs) {
    std::vector<size_t> picked;
    const size_t n = std::min<size_t>(thumbs.size(), kSheetMost);
    // Spreads the picks so that the first and last pictures are both on the sheet: 30 thumbnails
    // give 0, 2, 5, 7 and so on up to 29. With 12 or fewer, each is picked once. A single picture
    // is handled apart, as n - 1 would divide by zero.
    for (size_t i = 0; i < n; ++i) picked.push_back(n < 2 ? 0 : i * (thumbs.size() - 1) / (n - 1));
    // Rounds up, so five pictures take (5 + 3) / 4 = 2 rows. The next line keeps the height of one
    // row even for an empty list.
    const int rows = int((n + kSheetColumns - 1) / kSheetColumns);
    const int w = kThumbWidth * kSheetColumns, h = kThumbHeight * std::max(rows, 1);
    std::vector<uint8_t> sheet(size_t(w) * h * 4, 0);
    for (size_t k = 0; k < picked.size(); ++k) {
        const int col = int(k) % kSheetColumns, row = int(k) / kSheetColumns;
        // With two rows h is 360, so row 0 starts at y 180 and row 1 at y 0. Thumbnails are stored
        // bottom row first as well, so their lines are copied without flipping.
        const int x0 = col * kThumbWidth, y0 = h - (row + 1) * kThumbHeight;  // bottom row first
        const std::vector<uint8_t>& t = thumbs[picked[k]];
        for (int y = 0; y < kThumbHeight; ++y)
            std::copy_n(&t[size_t(y) * kThumbWidth * 4], size_t(kThumbWidth) * 4,
                        &sheet[(size_t(y0 + y) * w + size_t(x0)) * 4]);
    }
    return writePng(path, sheet, w, h);
}

// The saves of a run without --data-dir: a fresh folder, removed when the run ends, so every
// run starts from a new player and leaves the player's own progress alone.
struct RunFolder {
    // Stays empty when no folder could be made; the destructor then removes nothing, and
    // botCommand reports the error.
    std::string path;
    RunFolder() {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        std::string pattern = ((ec ? fs::path("/tmp") : tmp) / "tetherblade-bot-XXXXXX").string();
        // mkdtemp replaces the X's inside the string it is given, so pattern holds the real name
        // only after the call succeeds.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~RunFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    // A copy would delete the same folder a second time, perhaps while the other object still uses
    // it.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
};

// Accepts v only if std::stof consumes all of it: "12x" stops after 2 of 3 characters and gives
// nullopt. Text without a number and values out of range throw, which also ends in nullopt. "nan"
// and "inf" do parse, so the caller has to check the range.
std::optional<float> number(const std::string& v) {
    size_t used = 0;
    try {
        float f = std::stof(v, &used);
        if (used == v.size()) return f;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

int botCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BotRunOptions options;
    std::string level, shots, record;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index on, so the value is not read again as an argument. The
        // reference a still names the option afterwards. The value is taken whatever it looks
        // like, even if it starts with "--".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--data-dir" || a == "--shots" || a == "--aim-error" || a == "--record") {
            std::optional<std::string> v = value();
            if (!v) {
                err << a << " needs a value\n";
                return 1;
            }
            if (a == "--data-dir")
                options.persistentDir = *v;
            else if (a == "--shots")
                shots = *v;
            else if (a == "--record")
                record = *v;
            else {
                std::optional<float> deg = number(*v);
                // Written as a negated range so that NaN, for which both comparisons are false, is
                // refused too.
                if (!deg || !(*deg >= 0 && *deg < 90)) {
                    err << "--aim-error needs degrees from 0 up to 90, not \"" << *v << "\"\n";
                    return 1;
                }
                options.aimError = *deg;
            }
        } else if (level.empty() && !a.starts_with("--"))
            level = a;
        else {
            // Reached by an unknown "--" option or a second plain argument. Something like "-5"
            // gets past as the level and is refused by the number check below.
            err << kUsage;
            return 1;
        }
    }
    // A whole number read as one: "inf", "1e10" or "1.0" are no level.
    int n = 0;
    const auto [end, ec] = std::from_chars(level.data(), level.data() + level.size(), n);
    if (level.empty() || ec != std::errc() || end != level.data() + level.size() || n < 1) {
        err << (level.empty() ? std::string(kUsage)
                              : "LEVEL must be a level number (1 or more), not \"" + level + "\"\n");
        return 1;
    }
    options.level = n;
    // Checked before the run, so an unusable path is reported before the level is played.
    if (!record.empty())
        if (std::string why = recordPathProblem(record); !why.empty()) {
            err << "bot: --record " << record << " " << why << "\n";
            return 1;
        }

    // Lives until botCommand returns, so the saves last through the run and are removed on every
    // return path.
    std::optional<RunFolder> scratch;
    if (options.persistentDir.empty()) {
        options.persistentDir = scratch.emplace().path;
        if (options.persistentDir.empty()) {
            err << "bot: cannot make a folder for the run's saves; give one with --data-dir\n";
            return 1;
        }
    }

    std::unique_ptr<OffscreenContext> gl;
    // Not owned: the render system takes the backend in prepare. It is null until then, so prepare
    // has to run before the first picture is taken.
    GlBackend* backend = nullptr;
    fs::path shotDir;
    std::vector<std::vector<uint8_t>> thumbs;
    std::vector<std::string> written;
    // Set by the first picture that cannot be written. Later pictures are skipped, but the run
    // plays on and its timeline is still printed.
    bool shotFailed = false;
    if (!shots.empty()) {
        std::string why;
        gl = OffscreenContext::create(kShotWidth, kShotHeight, &why);
        if (!gl) {
            err << "bot: no screenshots: offscreen GL is not available (" << why << ")\n";
            return 1;
        }
        shotDir = fs::absolute(shots).lexically_normal();
        std::error_code ec;
        fs::create_directories(shotDir, ec);
        if (ec) {
            err << "bot: cannot create the screenshot folder " << shotDir.string() << ": " << ec.message()
                << '\n';
            return 1;
        }
        options.prepare = [&](Engine& engine) {
            engine.screenWidth = kShotWidth;
            engine.screenHeight = kShotHeight;
            auto b = std::make_unique<GlBackend>();
            b->setOutput(gl->framebuffer());
            backend = b.get();
            engine.system<RenderSystem>().setBackend(std::move(b));
        };
        auto shoot = [&](Engine&, int frame) {
            if (shotFailed) return;
            std::vector<uint8_t> px = backend->readPixels(kShotWidth, kShotHeight);
            const std::string name =
                "bot_level" + std::to_string(options.level) + "_frame" + std::to_string(frame) + ".png";
            if (!writePng((shotDir / name).string(), px, kShotWidth, kShotHeight)) {
                err << "bot: cannot write the screenshot " << (shotDir / name).string() << '\n';
                shotFailed = true;
                return;
            }
            written.push_back(name);
            // Only the reduced copy is kept: 230,400 bytes a picture instead of 3,686,400 for the
            // full frame.
            thumbs.push_back(thumbnail(px));
        };
        // Holds shoot by copy, because shoot goes out of scope with this block, before the run
        // starts. What shoot refers to belongs to the whole function and lasts.
        options.afterFrame = [shoot](Engine& engine, int frame) mutable {
            if (frame % kShotEvery == 0) shoot(engine, frame);
        };
        // The end, unless the last picture already shows it.
        options.finished = [shoot](Engine& engine, int frame) mutable {
            if (frame % kShotEvery != 0) shoot(engine, frame);
        };
    }

    // Touches are recorded with the number of the frame they follow, as the scenario runner applies them.
    ScenarioRecorder recorder;
    int framesRun = 0;
    if (!record.empty()) {
        // The capture copies the earlier callback before the assignment replaces it; calling
        // options.prepare from inside would call this lambda again. The copy is empty without
        // --shots, hence the test.
        options.prepare = [&, shotsPrepare = options.prepare](Engine& engine) {
            if (shotsPrepare) shotsPrepare(engine);
            engine.system<TouchInput>().setListener(
                [&](const TouchEvent& e) { recorder.record(framesRun, e); });
        };
        options.afterFrame = [&, shotsAfter = options.afterFrame](Engine& engine, int frame) {
            // A touch heard after this call for frame 7 and before the one for frame 8 is recorded
            // with 7; those before the first call get 0.
            framesRun = frame;
            if (shotsAfter) shotsAfter(engine, frame);
        };
    }

    BotRunResult result;
    try {
        result = runBotLevel(options);
    } catch (const BotRunError& e) {
        err << "bot: " << e.what() << '\n';
        return 1;
    } catch (const DataError& e) {
        err << e.what() << '\n';
        return 3;
    }
    printBotRun(result, out);
    // Written however the run ended, so a run in which the bot died can be replayed too.
    if (!record.empty()) {
        json scenario = recorder.toScenario(result.buildIndex, result.frames, options.frameTime);
        // toScenario is not given the seed, so it is added here; a replay needs the same one to
        // meet the same random numbers.
        scenario["seed"] = options.seed;
        std::ofstream file(record);
        file << scenario.dump(2) << '\n';
        if (!file) {
            err << "bot: cannot write the recorded scenario " << record << '\n';
            return 1;
        }
    }
    if (!shots.empty() && !shotFailed) {
        const std::string sheet = "bot_level" + std::to_string(options.level) + "_sheet.png";
        if (!writeContactSheet((shotDir / sheet).string(), thumbs)) {
            err << "bot: cannot write the contact sheet " << (shotDir / sheet).string() << '\n';
            return 1;
        }
        out << "screenshots in " << shotDir.string() << ":";
        for (const std::string& w : written) out << ' ' << w;
        out << "; contact sheet " << sheet << '\n';
    }
    // A lost screenshot makes the exit status 1 even when the level was completed.
    if (shotFailed) return 1;
    return result.end == BotRunResult::End::Completed ? 0 : 1;
}

}  // namespace tb
