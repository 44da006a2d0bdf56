/*
 * Checks how an engine hands a web address to an external program through a spawn function that
 * each engine holds. Two tests put a lambda in that slot to see the argument list, one leaves it
 * unset, and two use the real spawnDetached, once with a program that does not exist and once with
 * a shell script written to a temporary folder. Refusals and failed starts are read from the log
 * lines that LogCapture collects.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/UrlOpener.h"

namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// Collects the engine's log lines while it lives.
class LogCapture {
  public:
    explicit LogCapture(tb::Engine& engine) : engine_(engine) {
        tb::logSink(engine).write = [this](const std::string& line) { text_ += line + "\n"; };
    }
    // The sink's lambda captures this object, so it must be cleared before text_ is gone. A
    // capture is declared after its engine, so it is destroyed first.
    ~LogCapture() { tb::logSink(engine_).write = nullptr; }
    const std::string& text() const { return text_; }

  private:
    tb::Engine& engine_;
    std::string text_;
};

TEST(UrlOpener, TheOpenerGetsTheAddressAsItsOneArgumentWhateverItHolds) {
    tb::Engine engine;
    std::vector<Argv> spawned;
    tb::urlOpener(engine).spawn = [&](const Argv& argv) {
        spawned.push_back(argv);
        return 0;
    };
    const char* urls[] = {
        "https://example.com/tetherblade",
        "https://example.com/a b?q=1&r=2",         // spaces and an ampersand
        "https://example.com/$(touch /tmp/x);ls",  // what a shell would run
        "https://example.com/'\"`|>",
    };
    for (const char* url : urls) EXPECT_TRUE(tb::openUrl(engine, url)) << url;
    ASSERT_EQ(spawned.size(), std::size(urls));
    // Comparing the whole list catches splitting, quoting and extra arguments alike.
    for (size_t i = 0; i < spawned.size(); ++i) EXPECT_EQ(spawned[i], (Argv{"xdg-open", urls[i]}));
}

TEST(UrlOpener, OnlyWebAddressesReachTheOpener) {
    tb::Engine engine;
    int spawned = 0;
    tb::urlOpener(engine).spawn = [&](const Argv&) {
        ++spawned;
        return 0;
    };
    LogCapture log(engine);
    for (const char* url :
         {"file:///etc/passwd", "/usr/bin/xterm", "--help", "javascript:alert(1)", "", "HTTPS:"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(tb::openUrl(engine, url));
    }
    EXPECT_EQ(spawned, 0);
    EXPECT_NE(log.text().find("not a web address"), std::string::npos) << log.text();
    // An accepted address at the end shows that the zero count above came from the refusals, not
    // from a spawn slot that is never called.
    EXPECT_TRUE(tb::openUrl(engine, "http://example.com/"));
    EXPECT_EQ(spawned, 1);
}

TEST(UrlOpener, AnEngineWhoseCommandChoseNoOpenerLogsTheAddressAndStartsNothing) {
    tb::Engine engine;
    tb::urlOpener(engine).program = "tb-no-such-opener";  // would be logged as not starting if tried
    LogCapture log(engine);
    // With spawn left unset, openUrl only logs. The exact comparison below also rules out a second
    // log line.
    EXPECT_FALSE(tb::openUrl(engine, "https://example.com/"));
    EXPECT_EQ(log.text(), "would open URL \"https://example.com/\" (this run opens no addresses)\n");
}

TEST(UrlOpener, AMissingOpenerIsLoggedAndReportedNotFatal) {
    tb::Engine engine;
    tb::urlOpener(engine).program = "tb-no-such-opener";
    tb::urlOpener(engine).spawn = tb::UrlOpener::spawnDetached;
    LogCapture log(engine);
    EXPECT_FALSE(tb::openUrl(engine, "https://example.com/"));
    EXPECT_NE(log.text().find("tb-no-such-opener"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("https://example.com/"), std::string::npos) << log.text();
    // This is how the system's message for a missing file (ENOENT) begins, so the log gives the
    // reason beside the program and the address.
    EXPECT_NE(log.text().find("No such file"), std::string::npos) << log.text();
}

TEST(UrlOpener, ARealLaunchPassesTheAddressUnsplitAndUnexpanded) {
    fs::path dir = fs::temp_directory_path() / ("tb_opener_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "opener", out = dir / "args";
    // The script writes its argument count and first argument to a temporary file, then renames
    // it, so the file polled for below appears only when complete.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" '"
                          << out.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);

    tb::Engine engine;
    tb::urlOpener(engine).program = script.string();
    tb::urlOpener(engine).spawn = tb::UrlOpener::spawnDetached;
    const std::string url = "https://example.com/a b;echo $HOME";
    LogCapture log(engine);
    ASSERT_TRUE(tb::openUrl(engine, url)) << log.text();
    // The launch does not wait for the script, so the test polls for up to 500 x 10 ms = 5 s.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    // A split at the space would raise this count; an expanded $HOME would change the second line.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, url);
    fs::remove_all(dir);
}

}  // namespace
