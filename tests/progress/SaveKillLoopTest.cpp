// The game killed at random moments while it stores coins, levels and both save files, again and
// again in one persistent folder: every next start reads whole files, says nothing is damaged,
// and never has fewer coins or a lower level than the last store that reported success.
// `make kill-loop` runs 1,000 kills (TB_SAVE_KILLS); the default run does a short loop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/Storage.h"
#include "progress/SaveManager.h"
#include "progress/SavedRecords.h"
#include "records/SettingsPreset.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

struct Stored {
    int coins = 0, level = 0;
};

// A start of the game in `folder`: scene 0 with the placed save manager and its first frame.
std::unique_ptr<Engine> startIn(const fs::path& folder, std::vector<std::string>* logged) {
    auto engine = std::make_unique<Engine>();
    installData(*engine, defaultDataRoot());
    setPersistentFolder(*engine, folder.string());
    logSink(*engine).write = [logged](const std::string& line) {
        if (logged) logged->push_back(line);
    };
    engine->scenes.loadScene(0);
    engine->frame(1 / 60.0f);
    return engine;
}

// The child: stores without end, telling the parent through `ack` each value once it is stored.
[[noreturn]] void storeForever(const fs::path& folder, int ack) {
    auto engine = startIn(folder, nullptr);
    SaveManager& save = *SaveManager::instance(*engine);
    for (int round = 0;; ++round) {
        save.clearFailure();
        save.GetCoins();
        if (round % 7 == 0) save.IncreaseLevel();
        savetest::settings(*engine).music = float(round % 10) / 10;
        save.Save();
        if (!save.lastFailure().empty()) ::_exit(3);
        const Stored now{save.currentCoinamount, save.currentLevel};
        if (::write(ack, &now, sizeof now) != ssize_t(sizeof now)) ::_exit(4);
    }
}

TEST(SaveKillLoop, KillsDuringSavesNeverDamageLoseOrTakeBackProgress) {
    const char* env = std::getenv("TB_SAVE_KILLS");
    const int kills = env ? std::atoi(env) : 25;
    const fs::path folder = fs::path(::testing::TempDir()) / ("tb_kills_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    std::mt19937 random(7);
    Stored acked;
    int landedMidSave = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            storeForever(folder, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        // Killed a random while after its first store, when it is saving all the time.
        Stored got;
        ASSERT_EQ(::read(pipeFds[0], &got, sizeof got), ssize_t(sizeof got)) << "the child stored nothing";
        acked = got;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        while (::read(pipeFds[0], &got, sizeof got) == ssize_t(sizeof got)) acked = got;
        ::close(pipeFds[0]);

        std::vector<std::string> logged;
        auto engine = startIn(folder, &logged);
        const SaveManager& save = *SaveManager::instance(*engine);
        EXPECT_TRUE(logged.empty()) << logged[0];
        // At most the one store that was under way when the kill came is there on top.
        EXPECT_TRUE(save.currentCoinamount == acked.coins || save.currentCoinamount == acked.coins + 5)
            << save.currentCoinamount << " after " << acked.coins;
        EXPECT_GE(save.currentLevel, acked.level);
        landedMidSave += save.currentCoinamount != acked.coins;
        for (auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(".bad"), std::string::npos) << name;
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;  // a killed run's are gone at start
        }
        if (HasFailure()) break;
    }
    fs::remove_all(folder);
    RecordProperty("killsThatLandedMidStore", landedMidSave);
}

}  // namespace
}  // namespace tb
