/*
 * Puts save file names into the placed manager's scene overrides and instantiates it in a fresh
 * run each time. Names that are empty, are dots, or hold a separator or a NUL must raise a
 * DataError giving the file and the JSON path. A plain name must load and receive the progress
 * file.
 */
#include <gtest/gtest.h>

#include "progress/SaveFixture.h"

namespace tb {
namespace {

class SaveFileNames : public tbtest::SaveFixture {};

// The placed manager with one save file name given in the scene's overrides.
json managerWith(const std::string& field, const std::string& name) {
    json o = json::parse(R"({"template": "templates/services/save_manager.json", "name": "SaveManager"})");
    // Indexing creates the missing objects on the way, giving the nesting that the expected path
    // /overrides/./SaveManager/ plus the field spells out.
    o["overrides"]["."]["SaveManager"][field] = name;
    return o;
}

TEST_F(SaveFileNames, ANameFromDataThatLeavesThePersistentFolderIsALoadErrorNamingFileAndPath) {
    for (const char* field : {"savedatapath", "savesettingsdatapath"}) {
        // The explicit length 14 keeps the embedded NUL: 11 characters, the NUL, then two more.
        // Without it the string would end up as a plain, acceptable player.data.
        for (const std::string& name :
             std::vector<std::string>{"../../x.data", "/tmp/x.data", "", "saves/player.data", "..", ".",
                                      "a\\b.data", std::string("player.data\0.x", 14)}) {
            SCOPED_TRACE(std::string(field) + " = " + name);
            newRun();
            try {
                instantiateJson(*engine, managerWith(field, name), "menu.json");
                ADD_FAILURE() << "accepted";
            } catch (const DataError& e) {
                EXPECT_EQ(e.file, "menu.json");
                EXPECT_EQ(e.jsonPath, std::string("/overrides/./SaveManager/") + field);
                EXPECT_NE(e.message.find("is not a file name inside the persistent folder"),
                          std::string::npos)
                    << e.message;
            }
        }
    }
    // A plain name loads, and the manager saves under it.
    newRun();
    instantiateJson(*engine, managerWith("savedatapath", "slot2.data"), "menu.json");
    engine->frame(1 / 60.0f);
    EXPECT_EQ(manager().savedatapath, "slot2.data");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "slot2.data"));
    EXPECT_TRUE(logged.empty()) << logged.front();
}

}  // namespace
}  // namespace tb
