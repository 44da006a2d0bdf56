// The game in a browser page: the same engine and game as the desktop build, on the page's canvas
// (WebGL 2), touches, keys and audio. The page (apps/web/page) mounts the saved folder from
// IndexedDB before this starts. With "?test" in the address, frames are stepped only by the test
// hook tb_web_step, at a fixed frame time, so a browser test drives the game frame by frame; with
// "?scenario" the page runs scenarios headless instead of the game.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "level/DebugOverlaySwitch.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "platform/render/GlBackend.h"
#include "platform/render/NullBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/UrlOpener.h"
#include "platform/sim/ScenarioRunner.h"
#include "platform/ui/RectTransform.h"
#include "platform/web/OpenAlAudioBackend.h"
#include "platform/web/WebCanvas.h"
#include "platform/web/WebInput.h"

namespace tb {
namespace {

constexpr float kMaxFrameTime = 0.1f;        // seconds; a stall does not become one huge step
constexpr float kTestFrameTime = 1 / 60.0f;  // seconds per frame stepped by a test
const char* const kSaveFolder = "/save";     // IndexedDB behind it (the page mounts it)

class WebGame {
  public:
    WebGame() : input_(engine_, canvas_.selector()) {}

    bool start() {
        std::string why;
        if (!canvas_.open(&why)) {
            EM_ASM({ Module.tbFail(UTF8ToString($0)); }, why.c_str());
            return false;
        }
        manualSteps_ = EM_ASM_INT({ return new URLSearchParams(location.search).has('test') ? 1 : 0; });
        buildRenderer();
        std::string whyNoAudio;
        if (auto audio = OpenAlAudioBackend::open(&whyNoAudio)) {
            audio_ = audio.get();
            engine_.system<AudioSystem>().setBackend(std::move(audio));
        } else {
            std::cout << "audio is off: " << whyNoAudio << std::endl;
        }
        emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
        try {
            installData(engine_, defaultDataRoot());
            urlOpener(engine_).spawn = UrlOpener::openInPage;  // the game's links; scenarios open none
            setPersistentFolder(engine_, kSaveFolder);
            preferences(engine_);  // opened now, so a damaged store is set aside before play
            engine_.system<DebugOverlaySwitch>();
            if (manualSteps_) engine_.random.setSeed(0);  // tests replay what the desktop build does
            fit();
            engine_.scenes.loadScene(0);
        } catch (const DataError& e) {
            EM_ASM({ Module.tbFail(UTF8ToString($0)); }, e.what());
            return false;
        }
        std::cout << "playing \"" << engine_.scenes.activeScene().path << "\" in the page ("
                  << WebCanvas::rendererName() << ")" << std::endl;
        return true;
    }

    // One browser frame: real time natively paced by the browser, or nothing in test mode.
    void browserFrame() {
        if (manualSteps_) return;
        double now = emscripten_get_now();
        float dt = last_ < 0 ? 1 / 60.0f : float((now - last_) / 1000.0);
        last_ = now;
        step(std::clamp(dt, 0.0f, kMaxFrameTime));
    }

    void step(float dt) {
        if (canvas_.takeRestored())
            buildRenderer();
        else if (canvas_.lost() && !drawingToNothing_) {
            // Nothing can be drawn until the browser gives the context back; the game goes on.
            engine_.system<RenderSystem>().setBackend(std::make_unique<NullBackend>());
            drawingToNothing_ = true;
        }
        fit();
        engine_.frame(dt);
        ++frames_;
        if (frames_ == 1) EM_ASM({ Module.tbFirstFrame(); });
    }

    Engine& engine() { return engine_; }
    const WebCanvas& canvas() const { return canvas_; }
    int frames() const { return frames_; }

  private:
    void buildRenderer() {
        RenderSystem& render = engine_.system<RenderSystem>();
        // The old renderer goes first: its objects belonged to the lost context.
        render.setBackend(std::make_unique<NullBackend>());
        render.setBackend(std::make_unique<GlBackend>());
        drawingToNothing_ = false;
    }

    void fit() {
        canvas_.fitToPage();
        engine_.screenWidth = canvas_.width();
        engine_.screenHeight = canvas_.height();
        input_.setSize(canvas_.width(), canvas_.height(), canvas_.cssWidth(), canvas_.cssHeight());
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        auto& game = *static_cast<WebGame*>(user);
        bool hidden = e->hidden;
        if (hidden) game.input_.releaseAll();
        if (game.audio_) game.audio_->setSilenced(hidden);
        game.engine_.applicationPause.invoke(hidden);
        game.last_ = -1;  // the time away is not one long frame
        return EM_FALSE;
    }

    Engine engine_;
    WebCanvas canvas_;
    WebInput input_;
    OpenAlAudioBackend* audio_ = nullptr;
    bool manualSteps_ = false;
    bool drawingToNothing_ = false;
    double last_ = -1;
    int frames_ = 0;
};

std::unique_ptr<WebGame> game;
std::string reply;  // the last hook's answer, valid until the next call

const char* answer(const json& j) {
    reply = j.dump();
    return reply.c_str();
}

}  // namespace
}  // namespace tb

using namespace tb;

extern "C" {

// Test hooks, called from the page (Module.ccall). Each answers JSON.

// Steps `frames` frames at 1/60 s and draws each; answers the frame count.
EMSCRIPTEN_KEEPALIVE int tb_web_step(int frames) {
    if (!game) return -1;
    for (int i = 0; i < frames; ++i) game->step(kTestFrameTime);
    return game->frames();
}

EMSCRIPTEN_KEEPALIVE int tb_web_frame() { return game ? game->frames() : -1; }

// [[selector, component, field], ...] -> [value, ...], as a scenario's dumps print them;
// {"error": why} when one names nothing.
EMSCRIPTEN_KEEPALIVE const char* tb_web_dump(const char* request) {
    if (!game) return answer({{"error", "the game has not started"}});
    try {
        json out = json::array();
        for (const json& r : json::parse(request))
            out.push_back(readScenarioField(game->engine(), r.at(0), r.at(1), r.at(2)));
        return answer(out);
    } catch (const std::exception& e) {
        return answer({{"error", e.what()}});
    }
}

// The centre of an interface element in CSS pixels from the canvas's top-left corner, where a
// real touch on it lands: [x, y], or {"error": why}.
EMSCRIPTEN_KEEPALIVE const char* tb_web_point(const char* selector) {
    if (!game) return answer({{"error", "the game has not started"}});
    Engine& engine = game->engine();
    SelectorTarget t = resolveSelector(engine, selector);
    RectTransform* rect = t.object ? t.object->getComponent<RectTransform>() : nullptr;
    if (!rect) return answer({{"error", std::string("no interface element \"") + selector + "\""}});
    vec2 c = rect->centre();
    const WebCanvas& canvas = game->canvas();
    double sx = double(canvas.cssWidth()) / engine.screenWidth,
           sy = double(canvas.cssHeight()) / engine.screenHeight;
    return answer(json::array({c.x * sx, (engine.screenHeight - c.y) * sy}));
}

// Runs a scenario headless inside the page, as `tetherblade sim` does: {"status", "out", "err"}.
EMSCRIPTEN_KEEPALIVE const char* tb_web_run_scenario(const char* scenario, const char* persistentDir) {
    std::ostringstream out, err;
    ScenarioOptions options;
    options.persistentDir = persistentDir;
    int status = kScenarioUsage;
    try {
        status = runScenario(json::parse(scenario), "scenario", options, out, err);
    } catch (const std::exception& e) {
        err << e.what();
    }
    return answer({{"status", status}, {"out", out.str()}, {"err", err.str()}});
}

// Loads a scene by build index at once, as a start-up does; answers the scene's path or {"error"}.
EMSCRIPTEN_KEEPALIVE const char* tb_web_load_scene(int buildIndex) {
    if (!game) return answer({{"error", "the game has not started"}});
    try {
        game->engine().scenes.loadScene(buildIndex);
        return answer(game->engine().scenes.activeScene().path);
    } catch (const std::exception& e) {
        return answer({{"error", e.what()}});
    }
}

// The running game: frames, scene, renderer and the wasm heap in bytes.
EMSCRIPTEN_KEEPALIVE const char* tb_web_stats() {
    if (!game) return answer({{"error", "the game has not started"}});
    size_t heap = size_t(EM_ASM_DOUBLE({ return HEAP8.length; }));
    return answer({{"frames", game->frames()},
                   {"scene", game->engine().scenes.activeScene().path},
                   {"renderer", WebCanvas::rendererName()},
                   {"heap", heap}});
}

}  // extern "C"

int main() {
    // "?scenario[=URL]": a page that only runs scenarios (tb_web_run_scenario, or the one at URL),
    // with no game beside them, so each run has the engine to itself as `tetherblade sim` has.
    if (EM_ASM_INT({ return new URLSearchParams(location.search).has('scenario') ? 1 : 0; })) {
        EM_ASM({ Module.tbScenarioPage(); });
        return 0;
    }
    game = std::make_unique<WebGame>();
    if (!game->start()) return 1;
    emscripten_set_main_loop([] { game->browserFrame(); }, 0, false);
    return 0;
}
