#pragma once
// The persistent data folder and the files inside it. Progress files are written atomically:
// a temporary file in the same folder, flushed, then renamed over the old one.
#include <optional>
#include <string>

namespace tb {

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
    std::optional<std::string> read(const std::string& name) const;
    // Creates the folder when needed; false (with the reason in `error`) when the write failed.
    bool writeAtomic(const std::string& name, const std::string& bytes, std::string* error = nullptr) const;
    bool remove(const std::string& name) const;
    // Makes the folder when it is not there yet; false (with the reason in `error`) when it cannot be.
    bool createFolder(std::string* error = nullptr) const;

  private:
    std::string folder_;
};

// Writes `bytes` to `path` atomically: a temporary file in the same folder, flushed, renamed
// over the old one, then the folder flushed, so the old or the new file survives a crash whole.
// False (with the step and the reason in `error`) when a step failed; the old file is then untouched, except
// when only the folder's flush failed (the new file is in place). Runs on fileOps().
bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The bytes of the file at `path`; nullopt (with the reason in `error`) when it is missing, not
// a regular file, unreadable or larger than any file the game writes.
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr);

}  // namespace tb
