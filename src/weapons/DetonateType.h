#pragma once
// How an explosive prop is set off.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class DetonateType : int32_t {
    OnStart = 0,     // blows up by itself detonateTime seconds after it is created
    OnCallBack = 1,  // waits for a hit, a touch or another blast
};

}  // namespace tb

TB_ENUM(tb::DetonateType, {"OnStart", tb::DetonateType::OnStart},
        {"OnCallBack", tb::DetonateType::OnCallBack})
