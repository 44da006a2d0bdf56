#pragma once
// Runs the real executable and captures what it prints.
#include <sys/wait.h>
#include <array>
#include <cstdio>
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

// `tetherblade sim` on a scenario, stdout captured (stderr too when asked).
inline Run sim(const std::string& scenario, bool withStderr = false, const std::string& dataDir = "") {
    std::string cmd = std::string(TB_EXE) + " sim '" + scenario + "'";
    if (!dataDir.empty()) cmd += " --data-dir '" + dataDir + "'";
    cmd += withStderr ? " 2>&1" : " 2>/dev/null";
    return runCommand(cmd);
}

}  // namespace tbtest
