#include "progress/UpdatedSaveSystem.h"

#include "platform/data/Registry.h"
#include "weapons/Item.h"

namespace tb {

TB_REGISTER(UpdatedSaveSystem) { t.field("boughtitems", &UpdatedSaveSystem::boughtitems); }

}  // namespace tb
