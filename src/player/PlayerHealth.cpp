// Health of the player body: hits, the health bar, hit sounds, the hit overlay and death.
#include <algorithm>
#include <cstdint>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "player/PlayerController.h"
#include "world/LevelEvents.h"

namespace tb {

namespace {
// Seconds over which the hit overlay fades once its hold is over.
constexpr float kHitFadeTime = 0.8f;
}  // namespace

void PlayerController::TakeDamage(int damageAmount, vec3 respawnPoint) {
    // In 64 bits, so that no damage amount can overflow; a negative total counts as none.
    const int64_t most = std::max(totalHealth, 0);
    currentHealth = int(std::clamp(int64_t(currentHealth) - damageAmount, int64_t(0), most));
    if (currentHealth == 0) Die(respawnPoint);
    if (Image* bar = healthBar.get()) {
        bar->setFillAmount(float(currentHealth) / float(totalHealth));
        bar->color = healthBarColor.evaluate(bar->fillAmount());
    }
    if (AudioSource* source = ad.get(); source && !gethitsounds.empty())
        source->playOneShot(gethitsounds[size_t(engine().random.range(0, int(gethitsounds.size())))]);
    if (CanvasGroup* overlay = hitEffect.get()) overlay->alpha = 1;
    // Also ends a field-of-view change under way: it stays where it was.
    stopAllSequences();
    startSequence(ShowHitEffect());
}

void PlayerController::TakeDamageFrom(int damageAmount, vec3 from) {
    ++sourcedHits_;
    lastHitFrom_ = from;
    TakeDamage(damageAmount, vec3(0));
}

void PlayerController::Die(vec3 respawnPoint) {
    LevelEvents::of(engine()).playerDied.invoke(respawnPoint);
    if (GameObject* hands = playerHands.get()) hands->setActive(false);
    died = true;
}

Sequence PlayerController::ShowHitEffect() {
    co_await WaitSeconds{hitEffectShowTime};
    float elapsed = 0.01f;
    while (elapsed < kHitFadeTime) {
        if (CanvasGroup* overlay = hitEffect.get()) overlay->alpha = 1 - elapsed / kHitFadeTime;
        co_await NextFrame{};
        elapsed += engine().time.deltaTime;
    }
    if (CanvasGroup* overlay = hitEffect.get()) overlay->alpha = 0;
}

}  // namespace tb
