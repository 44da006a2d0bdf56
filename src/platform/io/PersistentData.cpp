#include "platform/io/PersistentData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    return createFolder(error) && writeFileAtomic(pathOf(name), bytes, error);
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

bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    std::string tmp = path + ".tmp";
    auto failWith = [&](const char* what) {
        if (error) *error = std::string(what) + " " + tmp + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failWith("cannot open");
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return failWith("cannot write");
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return failWith("cannot flush");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return failWith("cannot rename");
    return true;
}

}  // namespace tb
