#pragma once
#include <string>
#include <vector>

namespace tb {

struct PictureOptions {
    std::string outDir;         // one PNG per scene of the build list, named after the scene file
    std::string persistentDir;  // the run's saves, a folder per scene; empty: a temporary folder
    int width = 480, height = 270;
    int frames = 60;  // frames at 1/60 s from seed 0 before the picture is taken
};

// Draws every scene of the build list offscreen, each in a fresh engine, and writes its picture
// as OUTDIR/<scene>.png (scenes/main_menu.json gives main_menu.png). The same options give the
// same pictures run to run. Returns the exit status: 0 written, 1 no offscreen GL or a file could
// not be written, 3 the game data did not load.
int pictures(const PictureOptions& options);

// `pictures DIR [--size WxH] [--frames N] [--data-dir DIR]`: the options from the command line,
// then pictures(); 1 with the usage for a bad command line.
int picturesCommand(const std::vector<std::string>& args);

}  // namespace tb
