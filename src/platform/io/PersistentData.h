#pragma once
// The persistent data folder and the files inside it. Files are written atomically (a fresh
// temporary file in the same folder, flushed, then renamed over the old one), readable by the
// player's user only, and read only when they are regular files of a sane size.
#include <optional>
#include <string>

namespace tb {

// Why a file could not be read.
enum class ReadFailure {
    None,
    Missing,     // nothing at the path
    NotAFile,    // a folder, a FIFO, a device, a socket, or larger than any file the game writes
    Unreadable,  // there, but the system refused to open or read it
};

class PersistentData {
  public:
    // $XDG_DATA_HOME/tetherblade, else ~/.local/share/tetherblade.
    static std::string defaultFolder();

    explicit PersistentData(std::string folder = defaultFolder()) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }
    void setFolder(std::string folder) { folder_ = std::move(folder); }

    // The full path of a file in the folder. Names are plain file names: separators and ".."
    // are replaced, so a name can never reach outside the folder.
    std::string pathOf(const std::string& name) const;

    bool exists(const std::string& name) const;
    std::optional<std::string> read(const std::string& name, std::string* error = nullptr,
                                    ReadFailure* failure = nullptr) const;
    // Creates the folder when needed; false (with the reason in `error`) when the write failed.
    bool writeAtomic(const std::string& name, const std::string& bytes, std::string* error = nullptr) const;
    bool remove(const std::string& name) const;
    // Makes the folder (readable by its user only) when it is not there yet; false (with the
    // reason in `error`) when it cannot be.
    bool createFolder(std::string* error = nullptr) const;
    // Removes the temporary files a killed run left behind (see writeFileAtomic).
    void removeStaleTemporaries() const;

  private:
    std::string folder_;
};

// Writes `bytes` to `path` atomically: a temporary file created fresh beside it (a unique name,
// never through a link planted there), flushed, renamed over the old one, then the folder
// flushed, so the old or the new file survives a crash whole. New files are readable by their
// user only. False (with the step and the reason in `error`) when a step failed; the old file is
// then untouched, except when only the folder's flush failed (the new file is in place). Runs on
// fileOps().
bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The last good copy kept beside each of the game's persistent files.
std::string lastGoodPathOf(const std::string& path);
// Writes `path`, then its last good copy, each atomically; false when either failed (the main
// file may then be new and its copy old, both whole).
bool writeFileWithLastGood(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// Moves a damaged file out of the way as PATH.bad.N, a number no earlier one took, and drops the
// oldest beyond a few. The path it was moved to, or nullopt (with the reason in `error`).
std::optional<std::string> setAside(const std::string& path, std::string* error = nullptr);

// The bytes of the file at `path`, opened without blocking; nullopt (with the reason in `error`
// and its kind in `failure`) when it is missing, not a regular file, unreadable or larger than
// any file the game writes. `limit` is the largest size read.
constexpr size_t kMaxPersistentFileBytes = size_t(64) << 20;
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr,
                                    ReadFailure* failure = nullptr, size_t limit = kMaxPersistentFileBytes);

}  // namespace tb
