/*
 * Handles the two trigger contacts of a coin with the player: the first launches it, the next
 * banks it and removes it. The gotplayer flag tells them apart.
 */
#include "level/Coin.h"

#include "level/GameManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tb {

void Coin::onCreate() { rb = gameObject().getComponent<Rigidbody>(); }

void Coin::onTriggerEnter(Collider& other) {
    GameObject& go = other.gameObject();
    if (!go.compareTag("Player")) return;
    // Tested before the flag is set below, so a single contact cannot both launch and collect.
    if (gotplayer) {
        if (GameManager* manager = GameManager::gameManager(engine())) manager->SaveCoins(1);
        // Played on the player's source because this coin is about to be destroyed.
        if (AudioSource* source = go.getComponent<AudioSource>(); source && pickupSound)
            source->playOneShot(pickupSound);
        engine().destroy(&gameObject());
        return;
    }
    gotplayer = true;
    if (Rigidbody* body = rb.get()) {
        // Coinciding positions give a zero direction, hence no push rather than NaN.
        vec3 towards = normalizedOrZero(go.transform().position() - transform().position());
        body->addForce(towards * kAttractImpulse, ForceMode::Impulse);
    }
    if (Collider* solid = coll.get()) solid->isTrigger = true;
}

TB_REGISTER(Coin) {
    t.field("coll", &Coin::coll).required();
    t.field("gotplayer", &Coin::gotplayer);
    t.field("pickupSound", &Coin::pickupSound);
}

}  // namespace tb
