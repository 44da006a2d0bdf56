/*
 * Registers the four tuning values of a camera shake, each under a name spelled exactly like its
 * member.
 */
#include "records/CameraShakePreset.h"

#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(CameraShakePreset) {
    t.field("maximumAngularShake", &CameraShakePreset::maximumAngularShake);
    t.field("maximunAngularFrequency", &CameraShakePreset::maximunAngularFrequency);
    t.field("traumaExponent", &CameraShakePreset::traumaExponent);
    t.field("recoverySpeed", &CameraShakePreset::recoverySpeed);
}

}  // namespace tb
