#pragma once
// Checks of scenario selectors (resolveSelector in ScenarioRunner.h finds what they name).
#include <string>
#include <string_view>

namespace tb {

// How many "ref:" a selector may nest; a deeper one names nothing.
constexpr int kMaxSelectorDepth = 64;

// Why a selector can never name anything (nested too deep, empty), or "" when it may.
std::string selectorProblem(std::string_view selector);

}  // namespace tb
