/*
 * Keeps the data folder and preferences as one engine extension, opening the preferences lazily.
 */
#include "platform/io/Storage.h"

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
        s.prefs.open(s.data);
        s.prefsOpen = true;
    }
    return s.prefs;
}

}  // namespace tb
