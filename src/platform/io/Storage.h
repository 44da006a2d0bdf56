#pragma once
// The running engine's persistent data folder and preferences store.
#include "platform/core/Engine.h"
#include "platform/io/PersistentData.h"
#include "platform/io/Preferences.h"

namespace tb {

// The folder of this run: the default folder unless setPersistentFolder chose another.
PersistentData& persistentData(Engine& engine);
void setPersistentFolder(Engine& engine, const std::string& folder);
// The preferences store, read from the folder on first use (after the stale temporary files of
// a killed run are removed); what it found damaged is logged then, once.
Preferences& preferences(Engine& engine);

}  // namespace tb
