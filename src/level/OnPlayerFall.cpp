/*
 * Hurts a player entering the volume, handing TakeDamage the respawn object's position along with
 * the damage.
 */
#include "level/OnPlayerFall.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "player/PlayerController.h"

namespace tb {

void OnPlayerFall::onTriggerEnter(Collider& other) {
    GameObject& go = other.gameObject();
    if (!go.compareTag("Player")) return;
    PlayerController* player = go.getComponent<PlayerController>();
    GameObject* respawn = respawnPoint.get();
    // Both are needed: without a PlayerController or a respawn object no damage is dealt.
    if (!player || !respawn) return;
    player->TakeDamage(kFallDamage, respawn->transform().position());
}

TB_REGISTER(OnPlayerFall) { t.field("respawnPoint", &OnPlayerFall::respawnPoint); }

}  // namespace tb
