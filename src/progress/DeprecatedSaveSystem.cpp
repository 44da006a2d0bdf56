/*
 * Enters the record type in the registry, exposing its item list by name.
 */
#include "progress/DeprecatedSaveSystem.h"

#include "platform/data/Registry.h"
#include "weapons/Item.h"

namespace tb {

TB_REGISTER(DeprecatedSaveSystem) { t.field("boughtitems", &DeprecatedSaveSystem::boughtitems); }

}  // namespace tb
