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

// Which opener an engine uses is the command's choice: `play` and the page set `spawn`, while an
// engine left alone (the headless scenario runner, tests) starts nothing and logs the address.
struct UrlOpener {
#ifdef __EMSCRIPTEN__
    std::string program = "window.open";  // the page's own, named in the log
    // Empty: the address is only logged.
    std::function<int(const std::vector<std::string>& argv)> spawn;

    // Opens the address (the last argument) in a new tab, without access back to this page.
    static int openInPage(const std::vector<std::string>& argv);
#else
    // Looked up on PATH.
    std::string program = "xdg-open";
    // Starts the program with this argument vector (program first) and returns 0 or the errno
    // of the failure; empty, the address is only logged. Tests set it to see the vector.
    std::function<int(const std::vector<std::string>& argv)> spawn;

    // posix_spawnp without waiting; the child is reaped in the background so it leaves no zombie.
    static int spawnDetached(const std::vector<std::string>& argv);
#endif
};

// The running engine's opener.
UrlOpener& urlOpener(Engine& engine);
// Returns whether the opener was started; a failure, or an address that is not http:// or
// https://, is logged with the reason, and so is an address an engine without an opener would open.
bool openUrl(Engine& engine, const std::string& url);

}  // namespace tb
