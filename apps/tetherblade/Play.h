#pragma once
#include <string>

namespace tb {

struct PlayOptions {
    std::string persistentDir;  // empty: the default persistent data folder
    std::string recordPath;     // when set, the session's touches are written there as a scenario
    std::string shotsDir;       // headless screenshots go here; empty: out/screenshots in the current folder
    int scene = -1;  // build index to start in; -1: the main menu (window) or the bot on level 1 (headless)
    bool debugOverlay = false;  // the editor aids drawn from the start; F3 switches them either way
    bool gles = false;          // draw through OpenGL ES 3.0, the API of the browser build, not desktop GL
};

// Plays in a window when a display is there. Otherwise the bot plays level 1 headless and
// writes screenshots and a contact sheet; with a scene asked for (or a recording) that scene runs
// headless for a few seconds instead. Returns the process exit status.
int play(const PlayOptions& options);

// Runs a scenario headless as `sim` does, drawing every frame offscreen (through OpenGL ES 3.0 with
// `gles`) and writing every `every`-th frame as a PNG to `shotsDir`. Returns the sim's exit status.
// Why a recorded scenario could not be written at `path`, or nothing: asked before a run starts,
// so a bad path is not found only once it is over.
std::string recordPathProblem(const std::string& path);

int simWithShots(const std::string& scenarioPath, const std::string& persistentDir,
                 const std::string& shotsDir, int every, bool gles = false, bool debugOverlay = false);

}  // namespace tb
