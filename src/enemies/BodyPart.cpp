#include "enemies/BodyPart.h"

#include "platform/data/Registry.h"

namespace tb {

void BodyPart::TakeDamage(int, vec3, vec3) {}
void BodyPart::DisableAi() {}

TB_REGISTER(BodyPart) {
    t.field("bodyPartDamageType", &BodyPart::bodyPartDamageType);
    t.method("TakeDamage", &BodyPart::TakeDamage);
    t.method("DisableAi", &BodyPart::DisableAi);
}

}  // namespace tb
