#pragma once
// Relays the trigger overlaps of its object's volume to handlers wired in data, so a ground
// sensor or a blade volume needs no code of its own. Each list gets the other collider.
#include "platform/core/Component.h"
#include "platform/core/EventList.h"

namespace tb {

class Collider;

using OnTriggerEvent = EventList<Collider*>;

namespace detail {
// Takes the engine's trigger hooks, whose names the relay's lists reuse.
class TriggerHooks : public Component {
  public:
    void onTriggerEnter(Collider& other) final { relayEnter(other); }
    void onTriggerStay(Collider& other) final { relayStay(other); }
    void onTriggerExit(Collider& other) final { relayExit(other); }

  protected:
    virtual void relayEnter(Collider& other) = 0;
    virtual void relayStay(Collider& other) = 0;
    virtual void relayExit(Collider& other) = 0;
};
}  // namespace detail

class OnTrigger : public detail::TriggerHooks {
  public:
    OnTriggerEvent onTriggerEnter;
    OnTriggerEvent onTriggerStay;  // every physics step while the overlap lasts
    OnTriggerEvent onTriggerExit;

  protected:
    void relayEnter(Collider& other) override { onTriggerEnter.invoke(&other); }
    void relayStay(Collider& other) override { onTriggerStay.invoke(&other); }
    void relayExit(Collider& other) override { onTriggerExit.invoke(&other); }
};

}  // namespace tb
