#include "platform/io/FileOps.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstdio>

namespace tb {

namespace {

FileOps& current() {
    static FileOps ops = FileOps::posix();
    return ops;
}

#ifdef __EMSCRIPTEN__
// In the browser the persistent folder is a copy in memory of the page's IndexedDB store: flushing
// the folder writes the copy back (the page queues it; see web/index.html).
int syncFolderPosix(const char*) {
    EM_ASM({
        if (Module.tbPersist) Module.tbPersist();
    });
    return 0;
}
#else
int syncFolderPosix(const char* folder) {
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return rc;
}
#endif

}  // namespace

FileOps FileOps::posix() {
    FileOps ops;
    ops.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    ops.write = [](int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); };
    ops.fsync = [](int fd) { return ::fsync(fd); };
    ops.close = [](int fd) { return ::close(fd); };
    ops.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    ops.unlink = [](const char* path) { return ::unlink(path); };
    ops.syncFolder = syncFolderPosix;
    return ops;
}

const FileOps& fileOps() { return current(); }

// The old set is moved out before the new one moves in. Nested scopes must end in reverse order,
// or a stale set would be restored.
ScopedFileOps::ScopedFileOps(FileOps ops) : previous_(std::move(current())) { current() = std::move(ops); }

ScopedFileOps::~ScopedFileOps() { current() = std::move(previous_); }

}  // namespace tb
