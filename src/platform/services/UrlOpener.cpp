#include "platform/services/UrlOpener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#endif

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace tb {

#ifdef __EMSCRIPTEN__
int UrlOpener::openInPage(const std::vector<std::string>& argv) {
    if (argv.empty()) return EINVAL;
    // With 'noopener' window.open gives back nothing, so a blocked tab cannot be told from an open one.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, argv.back().c_str());
    return 0;
}
#else
int UrlOpener::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return EINVAL;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // glibc's posix_spawnp reports a program that cannot be run (ENOENT, EACCES) as its result.
    int err = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (err != 0) return err;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}
#endif

UrlOpener& urlOpener(Engine& engine) { return engine.extension<UrlOpener>(); }

bool openUrl(Engine& engine, const std::string& url) {
    // Web addresses only: a path or another scheme would have the opener start a local program or file.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        logLine(engine, "cannot open \"" + url + "\": not a web address (http:// or https://)");
        return false;
    }
    UrlOpener& opener = urlOpener(engine);
    if (!opener.spawn) {
        logLine(engine, "would open URL \"" + url + "\" (this run opens no addresses)");
        return false;
    }
    int err = opener.spawn({opener.program, url});
    if (err == 0) return true;
    logLine(engine,
            "cannot open \"" + url + "\": " + opener.program + " did not start (" + std::strerror(err) + ")");
    return false;
}

}  // namespace tb
