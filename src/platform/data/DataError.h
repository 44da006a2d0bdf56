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
};

}  // namespace tb
