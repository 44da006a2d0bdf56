#pragma once
// Get-or-create accessor shared by every service: when the instance is empty or its object has
// been destroyed, create an object named after the class and add the component, whose
// creation step registers it.
#include "platform/core/Engine.h"

namespace tb {

template <class T>
T* serviceInstance(Ref<T>& instance, const char* objectName) {
    if (!instance) {
        GameObject* go = Engine::current().createObject(objectName);
        T* added = go->addComponent<T>();
        if (!instance && !added->destroyed()) instance = Ref<T>(added);
    }
    return instance.get();
}

// Creation step of a service that lives for the whole run: when another live instance is
// registered, this one destroys its own object and the call returns false; otherwise it
// registers and its object survives scene loads.
template <class T>
bool registerLongLivedService(Ref<T>& instance, T& self) {
    if (instance && instance.get() != &self) {
        self.engine().destroy(&self.gameObject());
        return false;
    }
    instance = Ref<T>(&self);
    self.gameObject().keepAcrossLoads();
    return true;
}

}  // namespace tb
