// Save files are driven by the fields a type registers as persisted: a record type that exists only
// here saves and loads with no code beyond its registration, and its numbers are judged exactly as
// designer data judges them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/SaveIO.h"
#include "records/SaveFileError.h"
#include "records/SaveFileText.h"
#include "records/TextContainer.h"

namespace tb {

class PersistedProbe : public Record {
  public:
    int32_t level = 0;
    int32_t scratch = 7;  // registered for data, never saved
    float volume = 1;
    bool seen = false;
};

TB_REGISTER(PersistedProbe) {
    t.field("level", &PersistedProbe::level).persisted();
    t.field("scratch", &PersistedProbe::scratch);
    t.field("volume", &PersistedProbe::volume).persisted();
    t.field("seen", &PersistedProbe::seen).persisted();
}

}  // namespace tb

namespace {

namespace fs = std::filesystem;
using tb::PersistedProbe;

class PersistedFields : public ::testing::Test {
  protected:
    fs::path dir =
        fs::temp_directory_path() / ("tb_persisted_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string savePath = (dir / "probe.data").string();

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "records");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(PersistedFields, AMarkedFieldRoundTripsThroughTheSaveFileAndAnUnmarkedOneIsNotWritten) {
    PersistedProbe a;
    a.level = 12;
    a.scratch = 99;
    a.volume = 0.3f;
    a.seen = true;
    const std::string text = tb::saveFileText(a, savePath);
    EXPECT_EQ(text, R"({"level":12,"volume":0.3,"seen":true})");  // registration order
    tb::writeTextContainerFile(savePath, text);

    PersistedProbe b;
    tb::readSaveFileText(b, tb::readTextContainerFile(savePath), savePath);
    EXPECT_EQ(b.level, 12);
    EXPECT_EQ(b.volume, 0.3f);
    EXPECT_TRUE(b.seen);
    EXPECT_EQ(b.scratch, 7);

    // A saved key of an unmarked field is passed over like any unknown key; missing keys keep their field.
    tb::readSaveFileText(b, R"({"scratch":1,"level":2})", savePath);
    EXPECT_EQ(b.scratch, 7);
    EXPECT_EQ(b.level, 2);
    EXPECT_EQ(b.volume, 0.3f);
}

TEST_F(PersistedFields, NumbersGetTheSameVerdictInDesignerDataAndInSaveFiles) {
    struct Case {
        const char* what;
        std::string fields;  // the same text goes into a data record and into a save file
        bool designerReads, saveReads;
    };
    const std::vector<Case> cases = {
        {"the 32-bit ends", R"("level":-2147483648,"volume":-3.4028235e38)", true, true},
        {"too large for 32 bits", R"("level":2147483648)", false, false},
        {"far beyond 32 bits", R"("level":-9223372036854775809)", false, false},
        {"a fraction for an int", R"("level":2.5)", false, false},
        {"beyond the float limit", R"("volume":3.4028236e38)", false, false},
        {"non-finite", R"("volume":1e400)", false, false},
        {"not a number", R"("volume":"loud")", false, false},
        // The game writes integers as integers, so a whole float is no count in a save file.
        {"a whole float for an int", R"("level":3.0)", true, false},
    };
    tb::Engine engine;
    auto& library = tb::dataLibrary(engine);
    library.root = dir.string();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string text = R"({"type":"PersistedProbe",)" + c.fields + "}";
        const std::string key = "records/probe" + std::to_string(i) + ".json";
        std::ofstream(dir / key) << text;

        // Each error as the file it names and the rest of its message.
        std::optional<std::pair<std::string, std::string>> designerError, saveError;
        auto split = [](const std::string& file, const std::string& what) {
            EXPECT_EQ(what.rfind(file, 0), 0u) << what;
            return std::pair(file, what.substr(file.size()));
        };
        std::shared_ptr<PersistedProbe> designer;
        try {
            designer = library.record<PersistedProbe>(engine, key);
        } catch (const tb::DataError& e) {
            designerError = split(e.file, e.what());
        }
        PersistedProbe saved;
        try {
            tb::readSaveFileText(saved, text, savePath);
        } catch (const tb::SaveFileError& e) {
            EXPECT_TRUE(e.damaged);
            saveError = split(e.file, e.what());
        }
        EXPECT_EQ(!designerError, c.designerReads) << (designerError ? designerError->second : "");
        EXPECT_EQ(!saveError, c.saveReads) << (saveError ? saveError->second : "");
        if (designerError && saveError) {
            // Each names its own file, then the same JSON path and message.
            const std::string field = c.fields.substr(1, c.fields.find('"', 1) - 1);
            // Data errors name the record's key, or its full path when the text does not parse.
            EXPECT_TRUE(designerError->first.ends_with(key)) << designerError->first;
            EXPECT_EQ(saveError->first, savePath);
            EXPECT_EQ(saveError->second.rfind(": /" + field + ": ", 0), 0u) << saveError->second;
            EXPECT_EQ(designerError->second, saveError->second);
        }
        if (designer && !saveError) {
            EXPECT_EQ(designer->level, saved.level);
            EXPECT_EQ(designer->volume, saved.volume);
        }
    }
}

}  // namespace
