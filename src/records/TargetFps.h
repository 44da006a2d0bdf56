#pragma once
// Target frame rate; each value is the rate itself, in frames per second.
#include <cstdint>
#include <string>

#include "platform/data/Registry.h"
#include "platform/data/SaveIO.h"

namespace tb {

enum class TargetFps : int32_t { FPS30 = 30, FPS60 = 60, FPS120 = 120, FPS200 = 200 };

// The settings file holds the rate as its number, not the name designer data uses.
template <>
struct SaveIO<TargetFps> {
    static void read(TargetFps& out, const json& v, SaveReader& in) {
        int fps = 0;
        SaveIO<int>::read(fps, v, in);
        for (TargetFps t : {TargetFps::FPS30, TargetFps::FPS60, TargetFps::FPS120, TargetFps::FPS200})
            if (fps == int(t)) {
                out = t;
                return;
            }
        in.fail(std::to_string(fps) + " is not a target frame rate (30, 60, 120 or 200)");
    }
    static json write(TargetFps t, const std::string&) { return int(t); }
};

}  // namespace tb

TB_ENUM(tb::TargetFps, {"FPS30", tb::TargetFps::FPS30}, {"FPS60", tb::TargetFps::FPS60},
        {"FPS120", tb::TargetFps::FPS120}, {"FPS200", tb::TargetFps::FPS200})
