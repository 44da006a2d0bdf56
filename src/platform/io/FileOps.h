#pragma once
// The file operations an atomic write is made of, replaceable as a set so a test can stop a
// write at any step or fail one the way a full disk does. By default they are the POSIX calls;
// each returns what its POSIX call returns and sets errno the same way.
#include <sys/types.h>

#include <functional>

namespace tb {

struct FileOps {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* bytes, size_t count)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
    // Flushes a folder's entries (a rename in it) to the disk.
    std::function<int(const char* folder)> syncFolder;

    static FileOps posix();
};

// The operations in use.
const FileOps& fileOps();

// Replaces the operations in use for its lifetime (tests).
class ScopedFileOps {
  public:
    explicit ScopedFileOps(FileOps ops);
    ~ScopedFileOps();
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

  private:
    FileOps previous_;
};

}  // namespace tb
