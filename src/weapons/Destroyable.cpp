#include "weapons/Destroyable.h"

#include "platform/data/Registry.h"

namespace tb {

void Destroyable::IntanceDestroy(vec3) {}

TB_REGISTER(Destroyable) { t.method("IntanceDestroy", &Destroyable::IntanceDestroy); }

}  // namespace tb
