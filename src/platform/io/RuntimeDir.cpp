/*
 * Makes sure XDG_RUNTIME_DIR names an existing folder, keeping a usable one and otherwise creating
 * a temporary one and exporting it. The path made is remembered for reuse and for removal at exit.
 */
#include "platform/io/RuntimeDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace tb {

namespace {

namespace fs = std::filesystem;

std::string g_madeDir;  // the folder this process made, removed at exit

void removeMadeDir() {
    std::error_code ec;
    fs::remove(g_madeDir, ec);  // only while empty: anything a library left there stays
}

bool isFolder(const char* path) {
    std::error_code ec;
    // Relative paths are refused, and the first test covers an unset variable.
    return path && *path == '/' && fs::is_directory(path, ec);
}

}  // namespace

std::string ensureRuntimeDir() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); isFolder(dir)) return dir;
    // True on first use, and again if the folder was deleted since.
    if (!isFolder(g_madeDir.c_str())) {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        std::string pattern = (tmp / "tetherblade-runtime-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so pattern holds the real path
        // afterwards.
        if (!::mkdtemp(pattern.data())) return {};
        // Tested before the assignment, so the handler is registered once; it reads g_madeDir at
        // exit and removes the latest folder.
        if (g_madeDir.empty()) std::atexit(removeMadeDir);
        g_madeDir = pattern;
    }
    ::setenv("XDG_RUNTIME_DIR", g_madeDir.c_str(), 1);
    return g_madeDir;
}

}  // namespace tb
