#pragma once
// Runs the real executable and captures what it prints.
#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tbtest {

struct Run {
    int status = -1;
    std::string out;
};

inline Run runCommand(const std::string& cmd) {
    Run r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// `tetherblade sim` on a scenario, stdout captured (stderr too when asked). Without a persistent
// folder of its own the run gets a fresh one, removed afterwards, so scene 0's save manager
// never writes into the user's folder and every run is a first start.
inline Run sim(const std::string& scenario, bool withStderr = false, const std::string& dataDir = "") {
    std::string fresh;
    if (dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tb_sim_run_XXXXXX").string();
        if (::mkdtemp(pattern.data())) fresh = pattern;
    }
    const std::string& folder = dataDir.empty() ? fresh : dataDir;
    std::string cmd = std::string(TB_EXE) + " sim '" + scenario + "'";
    if (!folder.empty()) cmd += " --data-dir '" + folder + "'";
    cmd += withStderr ? " 2>&1" : " 2>/dev/null";
    Run r = runCommand(cmd);
    if (!fresh.empty()) std::filesystem::remove_all(fresh);
    return r;
}

}  // namespace tbtest
