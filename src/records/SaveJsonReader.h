#pragma once
// Reads the JSON text of a save file: each value is checked for its type and range, and a fault
// throws SaveFileError naming the file and the JSON path of the value ("/boughtitems/2/price").
// References to shared records are objects {"key": "records/..."} resolved through the data
// library of the engine that loaded the referring record.
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/DataFile.h"
#include "platform/data/Record.h"

namespace tb {

class Engine;

class SaveJsonReader {
  public:
    explicit SaveJsonReader(std::string file) : file_(std::move(file)) {}

    json parse(std::string_view text);
    void expectObject(const json& v);
    int integer(const json& v);
    float number(const json& v);
    bool boolean(const json& v);
    // The record a reference names, or null for a null reference; it must be a T.
    template <class T>
    std::shared_ptr<T> record(const json& v, Engine* engine, const char* typeName) {
        std::shared_ptr<Record> any = anyRecord(v, engine);
        if (!any) return nullptr;
        auto r = std::dynamic_pointer_cast<T>(std::move(any));
        if (!r) fail(std::string("the record referred to is not a ") + typeName);
        return r;
    }

    [[noreturn]] void fail(const std::string& message) const;

    // Appends a segment to the JSON path for the lifetime of the scope.
    class Scope {
      public:
        Scope(SaveJsonReader& r, std::string_view segment);
        Scope(SaveJsonReader& r, size_t index) : Scope(r, std::to_string(index)) {}
        ~Scope() { r_.path_.resize(len_); }

      private:
        SaveJsonReader& r_;
        size_t len_;
    };

  private:
    std::shared_ptr<Record> anyRecord(const json& v, Engine* engine);
    std::string file_;
    std::string path_;
};

// The reference written for a shared record: {"key": its key}, or null for none. A record that
// was not loaded from data has no key a later run could find, and throws SaveFileError naming `file`.
json recordReference(const Record* record, const std::string& file);

// The JSON text as written to a save file; text that cannot be written as UTF-8 throws
// SaveFileError naming `file`.
std::string saveJsonText(const json& j, const std::string& file);

}  // namespace tb
