#pragma once
// An error in designer data: which file, where inside it (a JSON pointer), and what is wrong.
#include <stdexcept>
#include <string>

namespace tb {

class DataError : public std::runtime_error {
  public:
    DataError(std::string file, std::string jsonPath, std::string message)
        : std::runtime_error(file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + message),
          file(std::move(file)),
          jsonPath(std::move(jsonPath)),
          message(std::move(message)) {}
    std::string file, jsonPath, message;
    // The file does not exist: a dangling reference of whoever named it, not a fault inside it.
    bool missingFile = false;
    // The name leads out of the data folder: refused before anything is read, whoever named it is at fault.
    bool outsideDataFolder = false;
    // The fault lies with the name, so the reference that gave it is named instead of the file.
    bool badName() const { return missingFile || outsideDataFolder; }

    static DataError cannotOpen(std::string file) {
        DataError e(std::move(file), "", "cannot open file");
        e.missingFile = true;
        return e;
    }
};

}  // namespace tb
