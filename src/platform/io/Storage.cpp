#include "platform/io/Storage.h"

#include "platform/core/Log.h"

namespace tb {

namespace {
struct StorageState {
    PersistentData data;
    Preferences prefs;
    bool prefsOpen = false;
};
}  // namespace

PersistentData& persistentData(Engine& engine) { return engine.extension<StorageState>().data; }

void setPersistentFolder(Engine& engine, const std::string& folder) {
    auto& s = engine.extension<StorageState>();
    s.data.setFolder(folder);
    // Preferences hold their own copy of the folder, so they must be reopened to follow the
    // change. Until preferences() is called again, a reference held from before still works on the
    // old folder.
    s.prefsOpen = false;
}

Preferences& preferences(Engine& engine) {
    auto& s = engine.extension<StorageState>();
    if (!s.prefsOpen) {
        // The first use of the folder in a run: what a killed run left half-written goes first.
        s.data.removeStaleTemporaries();
        s.prefs.open(s.data);
        s.prefsOpen = true;
        if (!s.prefs.notice().empty()) logLine(engine, s.prefs.notice());
    }
    return s.prefs;
}

}  // namespace tb
