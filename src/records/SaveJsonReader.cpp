/*
 * Checks parsed JSON values one at a time and converts them to C++ types, throwing a damaged-file
 * SaveFileError at the first that does not fit. Callers open a Scope for each key or index they
 * enter; the scopes build the shared path that fail() puts in its message. The two free functions
 * serve the writing side: recordReference makes the object that anyRecord reads back, and
 * saveJsonText renders the finished tree.
 */
#include "records/SaveJsonReader.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "records/SaveFileError.h"

namespace tb {

namespace {

// A saved reference names a record of the game's data folder: a relative key that stays inside it.
bool isDataKey(const std::string& key) {
    if (key.empty() || key.find('\0') != std::string::npos) return false;
    std::filesystem::path p(key);
    if (p.is_absolute() || p.has_root_name()) return false;
    // Whole components are compared, so "records/a..b" passes, while "records/a/../b" is refused
    // although it would stay inside the folder.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

// Remembers the old length so the destructor can cut the path back to it; scopes must therefore
// end in reverse order of creation, as nested locals do.
SaveJsonReader::Scope::Scope(SaveJsonReader& r, std::string_view segment) : r_(r), len_(r.path_.size()) {
    r.path_ += '/';
    r.path_ += segment;
}

void SaveJsonReader::fail(const std::string& message) const {
    throw SaveFileError::damagedFile(file_, (path_.empty() ? "/" : path_) + ": " + message);
}

json SaveJsonReader::parse(std::string_view text) {
    try {
        return parseDataText(text, file_);
    } catch (const DataError& e) {
        throw SaveFileError::damagedFile(file_, (e.jsonPath.empty() ? "/" : e.jsonPath) + ": " + e.message);
    }
}

void SaveJsonReader::expectObject(const json& v) {
    if (!v.is_object()) fail("expected a JSON object");
}

int SaveJsonReader::integer(const json& v) {
    // Unsigned values are handled first: 18446744073709551615 read as int64_t would become -1 and
    // pass the range check below.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max()))
            fail("integer " + v.dump() + " is out of 32-bit range");
        return int(v.get<uint64_t>());
    }
    if (!v.is_number_integer()) fail("expected an integer");
    const int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        fail("integer " + v.dump() + " is out of 32-bit range");
    return int(i);
}

float SaveJsonReader::number(const json& v) {
    if (!v.is_number()) fail("expected a number");
    const double d = v.get<double>();
    // The largest magnitude that still rounds to a finite float (FLT_MAX plus half its last step).
    constexpr double kFloatLimit = double(std::numeric_limits<float>::max()) + 0x1p103;
    // The negated less-than also catches NaN, for which the comparison is false. 3.5e38 is
    // refused, while a value barely above FLT_MAX still rounds down to it and passes.
    if (!(std::fabs(d) < kFloatLimit)) fail("number " + v.dump() + " is beyond the range of a float");
    return float(d);
}

bool SaveJsonReader::boolean(const json& v) {
    if (!v.is_boolean()) fail("expected true or false");
    return v.get<bool>();
}

std::shared_ptr<Record> SaveJsonReader::anyRecord(const json& v, Engine* engine) {
    if (v.is_null()) return nullptr;
    if (!v.is_object() || !v.contains("key") || !v["key"].is_string())
        fail("expected a record reference {\"key\": \"records/...\"} or null");
    const std::string key = v["key"].get<std::string>();
    // Opened after the shape check, so a malformed reference is reported at its own path and a bad
    // key at that path plus "/key".
    Scope s(*this, "key");
    if (!isDataKey(key)) fail("\"" + key + "\" is not the key of a record in the game's data");
    if (!engine) fail("no game data to find \"" + key + "\" in: the record was not loaded from data");
    try {
        return dataLibrary(*engine).record(*engine, key);
    } catch (const DataError& e) {
        fail("no record \"" + key + "\" (" + e.what() + ")");
    }
}

json recordReference(const Record* record, const std::string& file) {
    if (!record) return nullptr;
    if (record->key.empty())
        throw SaveFileError(
            file, "refers to a record that was not loaded from data, which a later run could not find");
    return json{{"key", record->key}};
}

std::string saveJsonText(const json& j, const std::string& file) {
    try {
        return j.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception& e) {
        throw SaveFileError(file, std::string("cannot be written as JSON: ") + e.what());
    }
}

}  // namespace tb
