// A save through the file-operation seam, stopped at every step as a crash would stop it, or
// failed the way a full disk fails it: the files a later run reads are always whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SaveFilesFixture.h"
#include "platform/io/FileOps.h"
#include "platform/io/PersistentData.h"
#include "records/SaveFileError.h"

namespace {

using namespace tbtest;
using tb::FileOps;
using tb::SaveFileError;

// Thrown by a step that "crashes": nothing after it runs, no clean-up either.
struct Crash {};

// The real operations with a log of each step, and a crash or a failure put in at one of them.
struct ScriptedOps {
    std::vector<std::string> steps;
    int crashAt = -1;     // index of the step that crashes
    bool torn = false;    // a crashing write puts half its bytes first
    std::string failing;  // name of an operation that fails...
    int failingCall = 0;  // ...on its n-th call (from 0)...
    int error = 0;        // ...with this errno
    std::map<std::string, int> calls;

    // True when the step is to fail.
    bool step(const std::string& name) {
        if (int(steps.size()) == crashAt) throw Crash{};
        steps.push_back(name);
        return name == failing && calls[name]++ == failingCall;
    }
    FileOps ops() {
        const FileOps real = FileOps::posix();
        FileOps o;
        auto fail = [this] {
            errno = error;
            return -1;
        };
        o.open = [=, this](const char* p, int f, mode_t m) {
            return step("open") ? fail() : real.open(p, f, m);
        };
        o.write = [=, this](int fd, const void* b, size_t n) -> ssize_t {
            if (torn && int(steps.size()) == crashAt) real.write(fd, b, n / 2);
            return step("write") ? fail() : real.write(fd, b, n);
        };
        o.fsync = [=, this](int fd) { return step("fsync") ? fail() : real.fsync(fd); };
        o.close = [=, this](int fd) {
            const bool f = step("close");
            real.close(fd);  // a failed close still closes
            return f ? fail() : 0;
        };
        o.rename = [=, this](const char* a, const char* b) {
            return step("rename") ? fail() : real.rename(a, b);
        };
        o.unlink = [=](const char* p) { return real.unlink(p); };  // clean-up after a failure only
        o.syncFolder = [=, this](const char* d) { return step("syncFolder") ? fail() : real.syncFolder(d); };
        return o;
    }
};

class SaveCrashSafety : public SaveFilesFixture {
  protected:
    std::string oldProgress, oldSettings;
    std::string oldProgressBytes, oldSettingsBytes;

    // The files of an earlier save: the blade owned, music at 0.2.
    void SetUp() override {
        SaveFilesFixture::SetUp();
        settings().music = 0.2f;
        updated().boughtitems = {entry("blade")};
        updated().Save(progressPath(), settingsPath());
        oldProgress = textOf(progressPath());
        oldSettings = textOf(settingsPath());
        oldProgressBytes = fileBytes(progressPath());
        oldSettingsBytes = fileBytes(settingsPath());
    }
    void restoreOldFiles() {
        for (const std::string& p : {progressPath(), tb::lastGoodPathOf(progressPath())}) putBytes(p, oldProgressBytes);
        for (const std::string& p : {settingsPath(), tb::lastGoodPathOf(settingsPath())}) putBytes(p, oldSettingsBytes);
    }
    // The save manager's save: both records, so four writes.
    void saveBoth() {
        deprecated().Save(progressPath(), settingsPath());
        updated().Save(progressPath(), settingsPath());
    }
    // New values in memory: another weapon in each record (different lists, so every write of the
    // progress file is told apart) and music at 0.9.
    void changeValues() {
        settings().music = 0.9f;
        deprecated().boughtitems = {entry("gun")};
        updated().boughtitems = {entry("blade"), entry("knives", 5)};
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "player.data" && e.path().filename() != "playerConfig.data" &&
                e.path().extension() != ".last")
                names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(SaveCrashSafety, ACrashAtAnyStepOfASaveLeavesTheOldOrTheNewFilesWhole) {
    // The texts each file may hold afterwards.
    changeValues();
    saveBoth();
    const std::string newSettings = textOf(settingsPath());
    const std::string updatedProgress = textOf(progressPath());
    deprecated().Save(progressPath(), settingsPath());
    const std::string deprecatedProgress = textOf(progressPath());
    ASSERT_NE(oldSettings, newSettings);
    ASSERT_NE(oldProgress, deprecatedProgress);

    std::set<std::pair<std::string, std::string>> seen;  // (settings, progress) after each crash
    int stepsOfASave = -1;
    for (bool torn : {false, true}) {
        for (int crashAt = 0;; ++crashAt) {
            SCOPED_TRACE(std::to_string(crashAt) + (torn ? " torn" : ""));
            newRun();
            restoreOldFiles();
            changeValues();
            ScriptedOps script;
            script.crashAt = crashAt;
            script.torn = torn;
            bool crashed = false;
            {
                tb::ScopedFileOps seam(script.ops());
                try {
                    saveBoth();
                } catch (const Crash&) {
                    crashed = true;
                }
            }
            if (!crashed) {
                stepsOfASave = crashAt;
                // Four writes of a file and its last good copy, each: open, write, flush, close,
                // rename, flush the folder.
                EXPECT_EQ(script.steps.size(), 48u);
                EXPECT_EQ(std::count(script.steps.begin(), script.steps.end(), "rename"), 8);
                EXPECT_EQ(std::count(script.steps.begin(), script.steps.end(), "syncFolder"), 8);
                break;
            }
            // A later run loads whole files, each the old one or a new one.
            newRun();
            ASSERT_NO_THROW(updated().Load(progressPath(), settingsPath()));
            ASSERT_NO_THROW(deprecated().Load(progressPath(), settingsPath()));
            const std::string s = textOf(settingsPath()), p = textOf(progressPath());
            // The last good copies are whole too, each the old file or a new one.
            for (const std::string& copy : {tb::lastGoodPathOf(settingsPath()), tb::lastGoodPathOf(progressPath())})
                ASSERT_NO_THROW(textOf(copy)) << copy;
            EXPECT_TRUE(s == oldSettings || s == newSettings) << s;
            EXPECT_TRUE(p == oldProgress || p == deprecatedProgress || p == updatedProgress) << p;
            seen.insert({s == oldSettings ? "old" : "new", p == oldProgress          ? "old"
                                                           : p == deprecatedProgress ? "deprecated"
                                                                                     : "updated"});
        }
    }
    EXPECT_EQ(stepsOfASave, 48);
    // The crashes fell before, between and after the four writes, settings file first each time.
    EXPECT_EQ(seen, (std::set<std::pair<std::string, std::string>>{
                        {"old", "old"}, {"new", "old"}, {"new", "deprecated"}, {"new", "updated"}}));
}

TEST_F(SaveCrashSafety, AFailedWriteKeepsTheOldFileAndThrowsNamingIt) {
    struct Case {
        const char* what;
        std::string op;
        int call;
        int error;
        bool settingsFails;  // else the progress file's write fails, after the settings file's
    };
    const Case cases[] = {
        {"disk full writing the settings file", "write", 0, ENOSPC, true},
        // Each file is written, then its last good copy: the progress file's write is the third.
        {"disk full writing the progress file", "write", 2, ENOSPC, false},
        {"no permission to create the temporary file", "open", 0, EACCES, true},
        {"flush fails", "fsync", 2, EIO, false},
        {"close reports a lost write", "close", 2, EDQUOT, false},
        {"rename fails", "rename", 0, EXDEV, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restoreOldFiles();
        changeValues();
        ScriptedOps script;
        script.failing = c.op;
        script.failingCall = c.call;
        script.error = c.error;
        {
            tb::ScopedFileOps seam(script.ops());
            try {
                updated().Save(progressPath(), settingsPath());
                ADD_FAILURE() << "saved";
            } catch (const SaveFileError& e) {
                const std::string failed = c.settingsFails ? settingsPath() : progressPath();
                EXPECT_EQ(e.file, failed);
                EXPECT_NE(std::string(e.what()).find(std::strerror(c.error)), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(textOf(progressPath()), oldProgress);
        if (c.settingsFails)
            EXPECT_EQ(textOf(settingsPath()), oldSettings);
        else
            EXPECT_NE(textOf(settingsPath()), oldSettings);  // written before the progress file failed
        EXPECT_EQ(leftovers(), std::vector<std::string>{});  // the temporary file is gone
        // The values in memory are untouched, and the next save goes through.
        EXPECT_EQ(updated().boughtitems.size(), 2u);
        updated().Save(progressPath(), settingsPath());
        EXPECT_NE(textOf(progressPath()), oldProgress);
    }
}

TEST_F(SaveCrashSafety, AFolderThatCannotBeFlushedIsReportedWithTheNewFileInPlace) {
    changeValues();
    ScriptedOps script;
    script.failing = "syncFolder";
    script.error = EIO;
    {
        tb::ScopedFileOps seam(script.ops());
        EXPECT_THROW(settings().Save(settingsPath()), SaveFileError);
    }
    EXPECT_NE(textOf(settingsPath()).find(R"("music":0.9)"), std::string::npos);

    // File systems without folder flushes say EINVAL: that write counts as done.
    script = ScriptedOps{};
    script.failing = "syncFolder";
    script.error = EINVAL;
    tb::ScopedFileOps seam(script.ops());
    EXPECT_NO_THROW(settings().Save(settingsPath()));
}

}  // namespace
