#pragma once
#include <string>

namespace tb {

struct PlayOptions {
    std::string persistentDir;  // empty: the default persistent data folder
    std::string recordPath;     // when set, the session's touches are written there as a scenario
    int scene = -1;             // build index to start in; -1: the first level
};

// Plays in a window when a display is there; otherwise runs the demo headless and writes
// screenshots. Returns the process exit status.
int play(const PlayOptions& options);

}  // namespace tb
