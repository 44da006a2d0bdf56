#pragma once
// Services live in their engine: each service type has one slot per engine (its registered
// instance), so two engines in one process never share or steal one.
#include "platform/core/Engine.h"

namespace tb {

template <class T>
struct ServiceSlot {
    Ref<T> instance;
};

// The engine's registered instance of service T (empty when none is, or it has been destroyed).
template <class T>
Ref<T>& serviceSlot(Engine& engine) {
    return engine.extension<ServiceSlot<T>>().instance;
}

// Get-or-create accessor shared by every service: when the instance is empty or its object has
// been destroyed, create an object named after the class and add the component, whose
// creation step registers it.
template <class T>
T* serviceInstance(Engine& engine, const char* objectName) {
    Ref<T>& instance = serviceSlot<T>(engine);
    if (!instance) {
        GameObject* go = engine.createObject(objectName);
        T* added = go->addComponent<T>();
        if (!instance && !added->destroyed()) instance = Ref<T>(added);
    }
    return instance.get();
}

// Creation step of a service that lives for the whole run: when another live instance is
// registered, this one destroys its own object and the call returns false; otherwise it
// registers and its object survives scene loads.
template <class T>
bool registerLongLivedService(T& self) {
    Ref<T>& instance = serviceSlot<T>(self.engine());
    if (instance && instance.get() != &self) {
        self.engine().destroy(&self.gameObject());
        return false;
    }
    instance = Ref<T>(&self);
    self.gameObject().keepAcrossLoads();
    return true;
}

}  // namespace tb
