// Replays the checked-in fuzz corpora once through the fuzz targets' own entry functions, in the
// normal (g++, sanitizer) build: every input must come back without a crash, and the inputs
// named reject-* (crashers found while fuzzing) must end in an error that names a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzEntries.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus(const fs::path& folder) {
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Entry, class Named>
void replay(const fs::path& folder, Entry entry, Named named) {
    auto files = corpus(folder);
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::string input = bytes(f);
        auto out = entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        if (f.filename().string().rfind("reject-", 0) != 0) {
            EXPECT_EQ(out.errors, 0) << out.firstError;  // a good input must stay good
            continue;
        }
        EXPECT_GT(out.errors, 0);
        EXPECT_TRUE(named(out.firstError)) << out.firstError;
    }
}

TEST(FuzzCorpus, DataLoaderInputsLoadOrFailWithTheFileAndPathNamed) {
    replay(fs::path(TB_FUZZ_CORPUS) / "data", tbfuzz::loadData,
           [](const std::string& e) { return e.find(".json: /") != std::string::npos; });
}

TEST(FuzzCorpus, ScenarioInputsRunOrFailNamingTheJsonPath) {
    replay(fs::path(TB_FUZZ_CORPUS) / "scenario", tbfuzz::runScenarioInput,
           [](const std::string& e) { return e.find(": /") != std::string::npos; });
}

TEST(FuzzCorpus, SaveFileInputsLoadOrFailNamingTheFileAndKeepTheirPromises) {
    replay(TB_SAVE_CORPUS, tbfuzz::loadSaveFile,
           [](const std::string& e) { return e.find(".data: ") != std::string::npos; });
    for (const fs::path& f : corpus(TB_SAVE_CORPUS)) {
        SCOPED_TRACE(f.filename().string());
        std::string input = bytes(f);
        EXPECT_EQ(tbfuzz::loadSaveFile(reinterpret_cast<const uint8_t*>(input.data()), input.size()).broken,
                  "");
    }
}

}  // namespace
