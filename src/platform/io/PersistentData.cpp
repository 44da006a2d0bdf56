#include "platform/io/PersistentData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/io/FileOps.h"

namespace tb {

namespace fs = std::filesystem;

std::string PersistentData::defaultFolder() {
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

std::optional<std::string> PersistentData::read(const std::string& name) const {
    std::ifstream in(pathOf(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool PersistentData::writeAtomic(const std::string& name, const std::string& bytes,
                                 std::string* error) const {
    if (!createFolder(error)) return false;
    const std::string path = pathOf(name);
    if (writeFileAtomic(path, bytes, error)) return true;
    if (error) *error = path + ": " + *error;
    return false;
}

bool PersistentData::createFolder(std::string* error) const {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder_ + ": " + ec.message();
        return false;
    }
    return true;
}

bool PersistentData::remove(const std::string& name) const {
    std::error_code ec;
    return fs::remove(pathOf(name), ec);
}

namespace {
// Larger than any file the game writes by far: a bigger one is not the game's and is not read.
constexpr std::uintmax_t kMaxReadBytes = 64u << 20;
}  // namespace

bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    const FileOps& ops = fileOps();
    const std::string tmp = path + ".tmp";
    auto failWith = [&](const char* step, bool removeTmp = true) {
        const int saved = errno;
        if (error) *error = std::string("cannot write (") + step + "): " + std::strerror(saved);
        if (removeTmp) ops.unlink(tmp.c_str());
        errno = saved;
        return false;
    };
    int fd = ops.open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failWith("open");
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
    const fs::path parent = fs::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    if (ops.syncFolder(folder.c_str()) != 0 && errno != EINVAL)
        return failWith("flush of the folder; the new file is in place", false);
    return true;
}

std::optional<std::string> readFile(const std::string& path, std::string* error) {
    auto failWith = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return failWith("no such file");
    if (fs::is_directory(st)) return failWith("is a folder, not a file");
    if (!fs::is_regular_file(st)) return failWith("is not a regular file");
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return failWith("cannot read: " + ec.message());
    if (size > kMaxReadBytes) return failWith("is " + std::to_string(size) + " bytes, too large to be read");
    std::ifstream in(path, std::ios::binary);
    if (!in) return failWith(std::string("cannot open: ") + std::strerror(errno));
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return failWith("cannot read");
    return std::move(bytes).str();
}

}  // namespace tb
