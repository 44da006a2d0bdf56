#pragma once
// The key-value preferences store: integers and floats by key, kept in one JSON file in the
// persistent data folder and written atomically on every change, with a last good copy beside
// it. Values of other kinds in the file (a string, a list) are kept as they are and written back
// untouched; the getters do not see them. An integer beyond 32 bits is kept too and read as the
// nearest 32-bit one.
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
    // Reads the store; a missing file gives an empty store. A damaged one (cut off, not a store,
    // not a regular file) is set aside as preferences.json.bad.N and the last good copy is used;
    // only when that does not read either is the store empty (startedAfresh()). notice() says
    // what happened. When the damaged file cannot be moved, saves fail with lastError() rather
    // than overwrite it.
    void open(PersistentData folder);

    bool hasKey(const std::string& key) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0) const;
    // Each change is written at once; false when it could not be (lastError() says why; the value
    // is changed in memory all the same).
    bool setInt(const std::string& key, int value);
    bool setFloat(const std::string& key, float value);
    bool deleteKey(const std::string& key);
    bool deleteAll();
    // Writes the store now; false when the write failed (the previous file is intact).
    bool save();
    const std::string& lastError() const { return error_; }
    // What open() found damaged and what it did about it, to be said once; empty otherwise.
    const std::string& notice() const { return notice_; }
    // The file was damaged and no copy of it read: the store is empty for that reason.
    bool startedAfresh() const { return startedAfresh_; }

  private:
    PersistentData folder_{""};
    std::map<std::string, nlohmann::ordered_json> values_;  // each value as the file holds it
    std::string error_;
    std::string notice_;
    bool startedAfresh_ = false;
    bool damaged_ = false;  // the file could not be read nor set aside: saving would destroy it
};

}  // namespace tb
