#include "platform/io/Preferences.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace tb {

using json = nlohmann::ordered_json;

void Preferences::open(PersistentData folder) {
    folder_ = std::move(folder);
    values_.clear();
    auto text = folder_.read(kFileName);
    if (!text) return;
    try {
        json j = json::parse(*text);
        if (!j.is_object()) throw std::runtime_error("not an object");
        for (auto& [k, v] : j.items()) {
            if (v.is_number_integer())
                values_[k] = {false, v.get<int>(), 0};
            else if (v.is_number_float())
                values_[k] = {true, 0, v.get<float>()};
        }
    } catch (const std::exception&) {
        values_.clear();
        std::rename(folder_.pathOf(kFileName).c_str(), (folder_.pathOf(kFileName) + ".bad").c_str());
    }
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() || it->second.isFloat ? fallback : it->second.i;
}

float Preferences::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    return it == values_.end() || !it->second.isFloat ? fallback : it->second.f;
}

void Preferences::setInt(const std::string& key, int value) {
    values_[key] = {false, value, 0};
    save();
}

void Preferences::setFloat(const std::string& key, float value) {
    values_[key] = {true, 0, value};
    save();
}

void Preferences::deleteKey(const std::string& key) {
    values_.erase(key);
    save();
}

void Preferences::deleteAll() {
    values_.clear();
    save();
}

bool Preferences::save() {
    if (folder_.folder().empty()) return true;  // an in-memory store (tests without a folder)
    json j = json::object();
    for (auto& [k, v] : values_) {
        if (v.isFloat)
            j[k] = v.f;
        else
            j[k] = v.i;
    }
    error_.clear();
    return folder_.writeAtomic(kFileName, j.dump(2) + "\n", &error_);
}

}  // namespace tb
