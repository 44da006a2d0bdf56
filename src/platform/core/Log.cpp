/*
 * Asks the engine for its sink on every line, so a write function installed or removed takes
 * effect from the next message.
 */
#include "platform/core/Log.h"

#include <cstdio>

#include "platform/core/Engine.h"

namespace tb {

LogSink& logSink(Engine& engine) { return engine.extension<LogSink>(); }

void logLine(Engine& engine, const std::string& line) {
    LogSink& sink = logSink(engine);
    if (sink.write)
        sink.write(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace tb
