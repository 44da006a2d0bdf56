#include "platform/io/PersistentData.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/io/FileOps.h"

namespace tb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempMark = ".tmp-";      // NAME.tmp-PID-N: the writer's process and a count
constexpr const char* kLastGoodSuffix = ".last";
constexpr const char* kAsideMark = ".bad.";     // NAME.bad.N, N counting up
constexpr int kDamagedCopiesKept = 3;
constexpr int kTempNameTries = 64;              // names taken already (a planted link) are skipped

// The whole decimal number `text`, or nullopt.
std::optional<unsigned long> wholeNumber(std::string_view text) {
    unsigned long n = 0;
    if (text.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Whether process `pid` may still be writing (true when it cannot be told).
bool processMayRun(unsigned long pid) {
#ifdef __EMSCRIPTEN__
    (void)pid;
    return false;  // one page, one run: a temporary from before it is always stale
#else
    if (pid == 0 || pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
    if (pid_t(pid) == ::getpid()) return true;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
#endif
}

}  // namespace

std::string PersistentData::defaultFolder() {
    // An empty variable counts as unset. With neither variable set, the result is relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "tetherblade").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "tetherblade").string();
}

std::string PersistentData::pathOf(const std::string& name) const {
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
    return (fs::path(folder_) / safe).string();
}

bool PersistentData::exists(const std::string& name) const {
    std::error_code ec;
    return fs::is_regular_file(pathOf(name), ec);
}

std::optional<std::string> PersistentData::read(const std::string& name, std::string* error,
                                                ReadFailure* failure) const {
    return readFile(pathOf(name), error, failure);
}

bool PersistentData::writeAtomic(const std::string& name, const std::string& bytes,
                                 std::string* error) const {
    if (!createFolder(error)) return false;
    const std::string path = pathOf(name);
    if (writeFileAtomic(path, bytes, error)) return true;
    // writeFileAtomic reports only the step and reason, so the path is put in front here. A
    // createFolder failure already names the folder.
    if (error) *error = path + ": " + *error;
    return false;
}

bool PersistentData::createFolder(std::string* error) const {
    // Each missing folder on the way is made private: saves are the player's data.
    fs::path made;
    for (const fs::path& part : fs::path(folder_)) {
        made /= part;
        struct stat st {};
        if (::stat(made.c_str(), &st) == 0 || ::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
        if (error) *error = "cannot create " + made.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) {
        if (error) *error = "cannot create " + folder_ + ": something else is in its place";
        return false;
    }
    return true;
}

bool PersistentData::remove(const std::string& name) const {
    std::error_code ec;
    // False covers both a file that was not there and one that could not be removed.
    return fs::remove(pathOf(name), ec);
}

void PersistentData::removeStaleTemporaries() const {
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool stale = name.size() > 4 && name.ends_with(".tmp");  // the fixed name earlier versions used
        if (const size_t mark = name.rfind(kTempMark); mark != std::string::npos && mark > 0) {
            const std::string_view rest = std::string_view(name).substr(mark + std::strlen(kTempMark));
            const size_t dash = rest.find('-');
            const auto pid = wholeNumber(rest.substr(0, dash));
            if (pid && dash != std::string_view::npos && wholeNumber(rest.substr(dash + 1)))
                stale = !processMayRun(*pid);
        }
        // Only files and links go: a folder with such a name is not one of ours.
        std::error_code typeEc;
        if (stale && !it->is_directory(typeEc)) fileOps().unlink(it->path().c_str());
    }
}

bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    const FileOps& ops = fileOps();
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    auto failWith = [&](const char* step, bool removeTmp = true) {
        const int saved = errno;
        if (error) *error = std::string("cannot write (") + step + "): " + std::strerror(saved);
        if (removeTmp && !tmp.empty()) ops.unlink(tmp.c_str());
        errno = saved;
        return false;
    };
    // A fresh file under a name no one else holds: O_EXCL with O_NOFOLLOW never opens a file or a
    // link planted at the name, it fails and the next name is tried.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kTempNameTries; ++attempt) {
        tmp = path + kTempMark + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ops.open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int saved = errno;
        tmp.clear();  // not ours: never removed
        errno = saved;
        return failWith("open");
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ops.close(fd);
            errno = saved;
            return failWith("write");
        }
        done += size_t(n);
    }
    if (ops.fsync(fd) != 0) {
        const int saved = errno;
        ops.close(fd);
        errno = saved;
        return failWith("flush");
    }
    // Some file systems report a failed write only when the file is closed.
    if (ops.close(fd) != 0) return failWith("close");
    if (ops.rename(tmp.c_str(), path.c_str()) != 0) return failWith("rename");
    // The rename lasts a power cut only once the folder is flushed. File systems that cannot
    // flush a folder say EINVAL; there the rename is as durable as it gets.
    if (ops.syncFolder(folderOf(path).c_str()) != 0 && errno != EINVAL)
        return failWith("flush of the folder; the new file is in place", false);
    return true;
}

std::string lastGoodPathOf(const std::string& path) { return path + kLastGoodSuffix; }

bool writeFileWithLastGood(const std::string& path, const std::string& bytes, std::string* error) {
    if (!writeFileAtomic(path, bytes, error)) return false;
    if (writeFileAtomic(lastGoodPathOf(path), bytes, error)) return true;
    if (error) *error = "the last good copy: " + *error;
    return false;
}

std::optional<std::string> setAside(const std::string& path, std::string* error) {
    const fs::path file(path);
    const std::string prefix = file.filename().string() + kAsideMark;
    std::vector<unsigned long> taken;
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix))
            if (auto n = wholeNumber(std::string_view(name).substr(prefix.size()))) taken.push_back(*n);
    }
    std::sort(taken.begin(), taken.end());
    const unsigned long next = taken.empty() ? 1 : taken.back() + 1;
    const std::string aside = path + kAsideMark + std::to_string(next);
    if (fileOps().rename(path.c_str(), aside.c_str()) != 0) {
        if (error) *error = std::string("cannot move it to ") + aside + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The oldest go once more than a few are kept; a folder set aside is left where it is.
    taken.push_back(next);
    for (size_t i = 0; i + kDamagedCopiesKept < taken.size(); ++i)
        fileOps().unlink((path + kAsideMark + std::to_string(taken[i])).c_str());
    return aside;
}

std::optional<std::string> readFile(const std::string& path, std::string* error, ReadFailure* failure,
                                    size_t limit) {
    auto failWith = [&](ReadFailure kind, const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        if (failure) *failure = kind;
        return std::nullopt;
    };
    auto tooLarge = [&](uint64_t size) {
        return failWith(ReadFailure::NotAFile,
                        "is " + std::to_string(size) + " bytes, larger than the " + std::to_string(limit) +
                            " bytes a file of the game may have");
    };
    auto kindOf = [](const struct stat& st) -> const char* {
        if (S_ISREG(st.st_mode)) return nullptr;
        if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
        return "is not a regular file";
    };
    // Checked before it is opened, so a FIFO or a device is never opened, and again once open.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return failWith(ReadFailure::Missing, "no such file");
        return failWith(ReadFailure::Unreadable, std::string("cannot read: ") + std::strerror(errno));
    }
    if (const char* why = kindOf(st)) return failWith(ReadFailure::NotAFile, why);
    if (uint64_t(st.st_size) > limit) return tooLarge(uint64_t(st.st_size));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failWith(ReadFailure::Unreadable, std::string("cannot open: ") + std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0)
        return failWith(ReadFailure::Unreadable, std::string("cannot read: ") + std::strerror(errno));
    if (const char* why = kindOf(st)) return failWith(ReadFailure::NotAFile, why);
    if (uint64_t(st.st_size) > limit) return tooLarge(uint64_t(st.st_size));
    // Read to the end, not to the size seen: a file that grows past the limit meanwhile is refused.
    std::string bytes(size_t(st.st_size) + 1, '\0');
    size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > limit) return tooLarge(bytes.size());
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failWith(ReadFailure::Unreadable, std::string("cannot read: ") + std::strerror(errno));
        if (n == 0) break;
        done += size_t(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace tb
