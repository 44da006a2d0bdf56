#include "platform/io/Preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tb {

using json = nlohmann::ordered_json;

namespace {
// Values nested deeper than this mark a damaged file; writing them back would recurse that deep.
constexpr int kMaxDepth = 64;

using Values = std::map<std::string, json>;

// The values of a store's text; nullopt (with the reason in `why`) when it is no store.
std::optional<Values> parseStore(const std::string& text, std::string& why) {
    try {
        json j = json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth)
                throw std::runtime_error("nested deeper than " + std::to_string(kMaxDepth));
            return true;
        });
        if (!j.is_object()) throw std::runtime_error("not an object");
        Values values;
        for (auto& [k, v] : j.items()) values[k] = std::move(v);
        return values;
    } catch (const std::exception& e) {
        why = e.what();
        return std::nullopt;
    }
}

// The store in `path`: nullopt with the reason in `why`, and `failure` saying whether it was there.
std::optional<Values> readStore(const std::string& path, std::string& why, ReadFailure& failure,
                                std::string* bytes = nullptr) {
    failure = ReadFailure::None;
    std::optional<std::string> text = readFile(path, &why, &failure);
    if (!text) return std::nullopt;
    std::optional<Values> values = parseStore(*text, why);
    if (values && bytes) *bytes = std::move(*text);
    return values;
}
}  // namespace

void Preferences::open(PersistentData folder) {
    folder_ = std::move(folder);
    values_.clear();
    error_.clear();
    notice_.clear();
    startedAfresh_ = false;
    damaged_ = false;
    const std::string path = folder_.pathOf(kFileName);
    std::string why;
    ReadFailure failure;
    if (std::optional<Values> values = readStore(path, why, failure)) {
        values_ = std::move(*values);
        return;
    }
    if (failure == ReadFailure::Missing) return;
    if (failure == ReadFailure::Unreadable) {
        // There but refused (permissions, a read error): not known to be damaged, so it is left as it
        // is and nothing overwrites it this run.
        damaged_ = true;
        error_ = path + " could not be read (" + why + "); it is left as it is and nothing is saved over it";
        notice_ = error_;
        return;
    }
    const std::string lastPath = lastGoodPathOf(path);
    std::string lastWhy;
    ReadFailure lastFailure;
    std::string lastBytes;
    std::optional<Values> last = readStore(lastPath, lastWhy, lastFailure, &lastBytes);
    if (last) values_ = std::move(*last);
    std::string asideWhy;
    const std::optional<std::string> aside = setAside(path, &asideWhy);
    if (!aside) {
        damaged_ = true;
        error_ = path + " is damaged (" + why + ") and could not be set aside (" + asideWhy +
                 "); it is left as it is";
        notice_ = error_;
        return;
    }
    notice_ = path + " was damaged (" + why + "); set aside as " + *aside;
    if (last) {
        notice_ += "; the last good copy was used";
        // Put back at once, so a run that ends before its first save still finds the values.
        std::string written;
        if (!writeFileAtomic(path, lastBytes, &written)) error_ = path + ": " + written;
        return;
    }
    startedAfresh_ = true;
    if (lastFailure == ReadFailure::Missing) {
        notice_ += "; there was no last good copy, so the store starts empty";
    } else {
        const std::optional<std::string> lastAside = setAside(lastPath);
        notice_ += "; its last good copy " + lastPath + " was damaged too (" + lastWhy + ")" +
                   (lastAside ? ", set aside as " + *lastAside : "") + ", so the store starts empty";
    }
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.is_number_integer()) return fallback;
    // Beyond 32 bits is read as the nearest end of the range, never wrapped.
    const json& v = it->second;
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    if (v.is_number_unsigned()) return v.get<uint64_t>() > uint64_t(kMax) ? kMax : int(v.get<uint64_t>());
    return int(std::clamp<int64_t>(v.get<int64_t>(), kMin, kMax));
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

bool Preferences::setInt(const std::string& key, int value) {
    values_[key] = value;
    return save();
}

bool Preferences::setFloat(const std::string& key, float value) {
    values_[key] = value;
    return save();
}

bool Preferences::deleteKey(const std::string& key) {
    values_.erase(key);
    return save();
}

bool Preferences::deleteAll() {
    values_.clear();
    return save();
}

bool Preferences::save() {
    if (folder_.folder().empty()) return true;  // an in-memory store (tests without a folder)
    if (damaged_) return false;                 // error_ says why
    json j = json::object();
    for (auto& [k, v] : values_) j[k] = v;
    error_.clear();
    if (!folder_.createFolder(&error_)) return false;
    const std::string path = folder_.pathOf(kFileName);
    if (writeFileWithLastGood(path, j.dump(2) + "\n", &error_)) return true;
    error_ = path + ": " + error_;
    return false;
}

}  // namespace tb
