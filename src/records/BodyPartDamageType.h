#pragma once
// The body region an enemy hit zone declares and a damage row applies to.
#include <cstdint>

#include "platform/data/Registry.h"

namespace tb {

enum class BodyPartDamageType : int32_t { HeadRegion = 0, ChestRegion = 1, HandRegion = 2, LegRegion = 3 };

}  // namespace tb

TB_ENUM(tb::BodyPartDamageType, {"HeadRegion", tb::BodyPartDamageType::HeadRegion},
        {"ChestRegion", tb::BodyPartDamageType::ChestRegion},
        {"HandRegion", tb::BodyPartDamageType::HandRegion}, {"LegRegion", tb::BodyPartDamageType::LegRegion})
