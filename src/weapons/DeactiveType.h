#pragma once
// What AutoDeActivated does to its object when its time is up.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class DeactiveType : int32_t {
    Disable = 0,  // hide the object
    Destroy = 1,  // remove it
};

}  // namespace tb

TB_ENUM(tb::DeactiveType, {"Disable", tb::DeactiveType::Disable}, {"Destroy", tb::DeactiveType::Destroy})
