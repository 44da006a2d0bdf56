/*
 * Registers the handler list so that data can wire it.
 */
#include "level/OnAnimatorIk.h"

#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(OnAnimatorIk) { t.field("onAnimatorIK", &OnAnimatorIk::onAnimatorIK); }

}  // namespace tb
