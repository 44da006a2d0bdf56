/*
 * Starts a timed sequence at each enable, which waits and then destroys or hides the object as
 * `deactiveType` says. DeactiveObject is also registered as a method, so it can be called by name
 * without the wait.
 */
#include "weapons/AutoDeActivated.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"

namespace tb {

void AutoDeActivated::onEnable() { startSequence(DeactiveAfterDelay()); }

Sequence AutoDeActivated::DeactiveAfterDelay() {
    // The delay is read as the wait begins.
    co_await WaitSeconds{deactivatetime};
    DeactiveObject();
}

void AutoDeActivated::DeactiveObject() {
    switch (deactiveType) {
        case DeactiveType::Destroy:
            engine().destroy(&gameObject());
            break;
        case DeactiveType::Disable:
            gameObject().setActive(false);
            break;
    }
}

TB_REGISTER(AutoDeActivated) {
    t.field("deactiveType", &AutoDeActivated::deactiveType);
    t.field("deactivatetime", &AutoDeActivated::deactivatetime);
    t.method("DeactiveObject", &AutoDeActivated::DeactiveObject);
}

}  // namespace tb
