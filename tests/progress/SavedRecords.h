/*
 * Looks up typed records in an engine's data library by key and hands tests mutable references to
 * them. The named helpers each fix one type and key and go through a single template, which throws
 * when the lookup yields nothing.
 */
#pragma once
// The shared records a save touches, as the running engine's data library holds them.
#include <stdexcept>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/SettingsPreset.h"
#include "records/UpdatedSaveSystem.h"

namespace savetest {

// The local handle is gone on return, so the reference is good only while something else keeps the
// record alive.
template <class T>
T& record(tb::Engine& engine, const std::string& key) {
    auto r = tb::dataLibrary(engine).record<T>(engine, key);
    if (!r) throw std::runtime_error("no record " + key);
    return *r;
}
inline tb::UpdatedSaveSystem& updated(tb::Engine& e) {
    return record<tb::UpdatedSaveSystem>(e, "records/saves/updated.json");
}
inline tb::DeprecatedSaveSystem& deprecated(tb::Engine& e) {
    return record<tb::DeprecatedSaveSystem>(e, "records/saves/deprecated.json");
}
inline tb::SettingsPreset& settings(tb::Engine& e) {
    return record<tb::SettingsPreset>(e, "records/settings.json");
}

}  // namespace savetest
