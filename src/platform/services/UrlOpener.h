#pragma once
// Opens a web address in the system's browser: the desktop's opener program is spawned directly
// with the address as its one argument, never through a shell, so no character of the address
// can run a command. A launch that fails (no opener installed, say) is written to the log.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace tb {

struct UrlOpener {
    // Looked up on PATH.
    std::string program = "xdg-open";
    // Starts the program with this argument vector (program first) and returns 0 or the errno
    // of the failure. Tests replace it to see the vector without launching anything.
    std::function<int(const std::vector<std::string>& argv)> spawn = spawnDetached;

    // posix_spawnp without waiting; the child is reaped in the background so it leaves no zombie.
    static int spawnDetached(const std::vector<std::string>& argv);
};

// The running engine's opener.
UrlOpener& urlOpener(Engine& engine);
// Returns whether the opener was started; a failure, or an address that is not http:// or
// https://, is logged with the reason.
bool openUrl(Engine& engine, const std::string& url);

}  // namespace tb
