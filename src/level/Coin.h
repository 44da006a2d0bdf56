#pragma once
// A coin pickup. The player's first touch of its attraction range flings it at the player and
// turns its solid collider into a trigger, so it flies through the level; the next overlap with
// the player collects it.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tb {

class AudioClip;
class Collider;
class Rigidbody;

class Coin : public Component {
  public:
    static constexpr float kAttractImpulse = 100;  // newton-seconds towards the player

    Ref<Collider> coll;  // the solid collider
    bool gotplayer = false;
    std::shared_ptr<AudioClip> pickupSound;  // optional; played on the player's audio source

    void onCreate() override;
    void onTriggerEnter(Collider& other) override;

  private:
    Ref<Rigidbody> rb;
};

}  // namespace tb
