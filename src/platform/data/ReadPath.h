#pragma once
// Where a value is being read from: the file and the JSON pointer of the value inside it. Every
// reader of designer data and of save files fails through it, so each error names both.
#include <string>
#include <string_view>

#include "platform/data/DataError.h"

namespace tb {

class ReadPath {
  public:
    explicit ReadPath(std::string file) : file(std::move(file)) {}

    std::string file;
    std::string path;  // JSON pointer of the value being read

    [[noreturn]] void fail(const std::string& message) const { throw DataError(file, path, message); }

    // Appends a segment to the JSON pointer for the lifetime of the scope.
    class Scope {
      public:
        Scope(ReadPath& p, std::string_view segment) : p_(p), len_(p.path.size()) {
            p.path += '/';
            p.path += segment;
        }
        Scope(ReadPath& p, size_t index) : Scope(p, std::to_string(index)) {}
        ~Scope() { p_.path.resize(len_); }

      private:
        ReadPath& p_;
        size_t len_;
    };
};

}  // namespace tb
