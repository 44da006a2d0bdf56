#pragma once
// Opens a web address in the system's browser: the desktop's opener program is spawned directly
// with the address as its one argument, never through a shell, so no character of the address
// can run a command. A launch that fails (no opener installed, say) is written to the log.
// In the browser the page opens the address in a new tab, handed over as a string, never as
// part of script text.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace tb {

struct UrlOpener {
#ifdef __EMSCRIPTEN__
    std::string program = "window.open";  // the page's own, named in the log
    std::function<int(const std::vector<std::string>& argv)> spawn = openInPage;

    // Opens the address (the last argument) in a new tab, without access back to this page.
    static int openInPage(const std::vector<std::string>& argv);
#else
    // Looked up on PATH.
    std::string program = "xdg-open";
    // Starts the program with this argument vector (program first) and returns 0 or the errno
    // of the failure. Tests replace it to see the vector without launching anything.
    std::function<int(const std::vector<std::string>& argv)> spawn = spawnDetached;

    // posix_spawnp without waiting; the child is reaped in the background so it leaves no zombie.
    static int spawnDetached(const std::vector<std::string>& argv);
#endif
};

// The running engine's opener.
UrlOpener& urlOpener(Engine& engine);
// Returns whether the opener was started; a failure, or an address that is not http:// or
// https://, is logged with the reason.
bool openUrl(Engine& engine, const std::string& url);

}  // namespace tb
