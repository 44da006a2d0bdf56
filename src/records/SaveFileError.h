#pragma once
// A save or load of a progress or settings file that failed: the file could not be written or
// read, or it holds damaged data. The message names the file; the in-memory record keeps the
// values it had before the failed read.
#include <stdexcept>
#include <string>

namespace tb {

class SaveFileError : public std::runtime_error {
  public:
    SaveFileError(std::string file, const std::string& message)
        : std::runtime_error(file + ": " + message), file(std::move(file)) {}
    std::string file;  // the full path of the file at fault
    // The file was read but holds no save the game can use; otherwise it could not be read or written.
    bool damaged = false;

    static SaveFileError damagedFile(std::string file, const std::string& message) {
        SaveFileError e(std::move(file), message);
        e.damaged = true;
        return e;
    }
};

}  // namespace tb
