#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace tb {

Transform& Component::transform() const { return owner_->transform(); }

Engine& Component::engine() const { return owner_->engine(); }

void Component::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (!owner_ || destroyed_ || !created_) return;
    if (e && owner_->activeInHierarchy() && !live_) {
        live_ = true;
        onEnable();
    } else if (!e && live_) {
        live_ = false;
        onDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return owner_ && enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

void Component::startSequence(Sequence seq) { engine().startSequence(*this, std::move(seq)); }

void Component::stopAllSequences() { engine().stopSequences(*this); }

}  // namespace tb
