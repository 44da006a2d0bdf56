#pragma once
// Target frame rate; each value is the rate itself, in frames per second.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class TargetFps : int32_t { FPS30 = 30, FPS60 = 60, FPS120 = 120, FPS200 = 200 };

}  // namespace tb

TB_ENUM(tb::TargetFps, {"FPS30", tb::TargetFps::FPS30}, {"FPS60", tb::TargetFps::FPS60},
        {"FPS120", tb::TargetFps::FPS120}, {"FPS200", tb::TargetFps::FPS200})
