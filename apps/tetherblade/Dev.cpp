/*
 * Runs one SaveManager method, chosen by name, on the saved progress and reports the outcome. dev
 * finds the method in a table, starts an engine as far as scene 0, calls it, and lets lastFailure
 * decide whether the new balance is printed.
 */
#include "Dev.h"

#include <iostream>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "progress/SaveManager.h"

namespace tb {

namespace {
const std::pair<const char*, void (SaveManager::*)()> kCommands[] = {
    {"Save", &SaveManager::Save},
    {"Load", &SaveManager::Load},
    {"IncreaseLevel", &SaveManager::IncreaseLevel},
    {"GetCoins", &SaveManager::GetCoins},
    {"Reset", &SaveManager::Reset},
};
}  // namespace

// Written out by hand, so it has to change together with kCommands.
const char* devCommands() { return "Save, Load, IncreaseLevel, GetCoins, Reset"; }

int dev(const std::string& command, const std::string& persistentDir) {
    void (SaveManager::*run)() = nullptr;
    // The match is exact, case included; the names are distinct, so at most one entry fits.
    for (auto& [name, method] : kCommands)
        if (command == name) run = method;
    // Refused before an engine exists, so a mistyped name never touches the saves.
    if (!run) {
        std::cerr << "dev: no command \"" << command << "\"; the commands are " << devCommands() << '\n';
        return 1;
    }
    Engine engine;
    try {
        installData(engine, defaultDataRoot());
        // Has to come before preferences opens the store, which lies in this folder.
        if (!persistentDir.empty()) setPersistentFolder(engine, persistentDir);
        preferences(engine);  // opened now, so a damaged store is set aside first
        engine.scenes.loadScene(0);
    } catch (const DataError& e) {
        std::cerr << e.what() << '\n';
        return 3;
    }
    SaveManager& save = *SaveManager::saveManager(engine);
    (save.*run)();
    // A balance is printed only once it is on disk; what failed has been logged already.
    const bool stored = save.lastFailure().empty();
    if (stored)
        std::cout << command << ": coins " << save.currentCoinamount << ", level " << save.currentLevel
                  << " of " << save.maxLevel << " (" << persistentData(engine).folder() << ")\n";
    else
        std::cout << command << ": not stored; the folder keeps what it had ("
                  << persistentData(engine).folder() << ")\n";
    engine.quit();
    return stored ? 0 : 1;
}

}  // namespace tb
