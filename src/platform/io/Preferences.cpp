/*
 * Keeps the preferences in a sorted map and rewrites the whole file after each change. open loads
 * the map and decides whether saving is allowed; the setters and deletes change the map first and
 * then call save, so the new value holds in memory even when the disk write fails. Their callers
 * learn of a failure through lastError, as the setters return nothing.
 */
#include "platform/io/Preferences.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tb {

using json = nlohmann::ordered_json;

namespace {
// Values nested deeper than this mark a damaged file; writing them back would recurse that deep.
constexpr int kMaxDepth = 64;
}  // namespace

void Preferences::open(PersistentData folder) {
    folder_ = std::move(folder);
    values_.clear();
    error_.clear();
    damaged_ = false;
    auto text = folder_.read(kFileName);
    if (!text) return;
    try {
        // The callback runs during parsing, so throwing here stops a deeply nested file before the
        // rest of it is built. The catch below treats it like a syntax error.
        json j = json::parse(*text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth)
                throw std::runtime_error("nested deeper than " + std::to_string(kMaxDepth));
            return true;
        });
        if (!j.is_object()) throw std::runtime_error("not an object");
        for (auto& [k, v] : j.items()) values_[k] = std::move(v);
    } catch (const std::exception& e) {
        values_.clear();
        std::string path = folder_.pathOf(kFileName);
        // On success the store is simply empty, error_ stays empty and the next save creates a new
        // file. A .bad file from an earlier time is replaced.
        if (std::rename(path.c_str(), (path + ".bad").c_str()) != 0) {
            damaged_ = true;
            error_ = path + " is damaged (" + e.what() + ") and could not be set aside; it is left as it is";
        }
    }
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.is_number_integer()) return fallback;
    const json& v = it->second;
    // The parser stores non-negative integers as unsigned, while setInt stores signed ones, so
    // both kinds occur. Comparing before the conversion matters: 18446744073709551615 read as
    // signed would be -1 and pass as a valid int.
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max()) ? int(v.get<uint64_t>())
                                                                              : fallback;
    int64_t i = v.get<int64_t>();
    return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? int(i) : fallback;
}

float Preferences::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    // A whole number such as 3 in the file is an integer and gives the fallback; setFloat writes
    // 3.0, which reads back as a float.
    if (it == values_.end() || !it->second.is_number_float()) return fallback;
    double d = it->second.get<double>();
    // The test comes before the cast because a double like 1e300 has no float value. NaN fails the
    // comparison too and gives the fallback.
    return std::fabs(d) <= double(std::numeric_limits<float>::max()) ? float(d) : fallback;
}

void Preferences::setInt(const std::string& key, int value) {
    // Replaces whatever the key held, including kinds the getters do not see.
    values_[key] = value;
    save();
}

void Preferences::setFloat(const std::string& key, float value) {
    values_[key] = value;
    save();
}

void Preferences::deleteKey(const std::string& key) {
    // A key that is not there is no error, and the file is still rewritten.
    values_.erase(key);
    save();
}

void Preferences::deleteAll() {
    values_.clear();
    save();
}

bool Preferences::save() {
    if (folder_.folder().empty()) return true;  // an in-memory store (tests without a folder)
    // Stays in force until open runs again.
    if (damaged_) return false;                 // error_ says why
    json j = json::object();
    // Copies the entries in key order, so the file is sorted whatever order it had before.
    for (auto& [k, v] : values_) j[k] = v;
    error_.clear();
    return folder_.writeAtomic(kFileName, j.dump(2) + "\n", &error_);
}

}  // namespace tb
