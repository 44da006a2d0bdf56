#pragma once
// The key-value preferences store: integers and floats by key, kept in one JSON file in the
// persistent data folder and written atomically on every change.
#include <map>
#include <string>

#include "platform/io/PersistentData.h"

namespace tb {

class Preferences {
  public:
    static constexpr const char* kFileName = "preferences.json";

    Preferences() = default;
    explicit Preferences(PersistentData folder) { open(std::move(folder)); }
    // Reads the store; a missing or damaged file gives an empty store (the damaged one is kept
    // aside as preferences.json.bad so nothing is silently lost).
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
    struct Value {
        bool isFloat = false;
        int i = 0;
        float f = 0;
    };
    PersistentData folder_{""};
    std::map<std::string, Value> values_;
    std::string error_;
};

}  // namespace tb
