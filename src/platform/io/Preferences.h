#pragma once
// The key-value preferences store: integers and floats by key, kept in one JSON file in the
// persistent data folder and written atomically on every change. Values of other kinds in the
// file (a string, a list, an integer beyond 32 bits) are kept as they are and written back
// untouched; the getters do not see them.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/io/PersistentData.h"

namespace tb {

class Preferences {
  public:
    static constexpr const char* kFileName = "preferences.json";

    Preferences() = default;
    explicit Preferences(PersistentData folder) { open(std::move(folder)); }
    // Reads the store; a missing or damaged file gives an empty store (the damaged one is kept
    // aside as preferences.json.bad so nothing is silently lost; when it cannot be moved, saves
    // fail with lastError() rather than overwrite it).
    void open(PersistentData folder);

    bool hasKey(const std::string& key) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0) const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Writes the store now; false when the write failed (the previous file is intact).
    bool save();
    const std::string& lastError() const { return error_; }

  private:
    PersistentData folder_{""};
    std::map<std::string, nlohmann::ordered_json> values_;  // each value as the file holds it
    std::string error_;
    bool damaged_ = false;  // the file could not be read nor set aside: saving would destroy it
};

}  // namespace tb
