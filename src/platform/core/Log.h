#pragma once
// The game's log: one line per message, to standard error unless a sink catches the lines
// (tests, tools).
#include <functional>
#include <string>

namespace tb {

class Engine;

struct LogSink {
    std::function<void(const std::string& line)> write;  // empty: standard error
};

void logLine(Engine& engine, const std::string& line);
LogSink& logSink(Engine& engine);

}  // namespace tb
