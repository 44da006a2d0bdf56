/*
 * Runs background music as an endless sequence that looks once a frame whether the player has gone
 * quiet and then starts the next track. The sequence and the scene-change handler share
 * backgroundmusics and currentmusic: the handler only swaps the list, so the track being played
 * runs out before the new list is heard. Button and purchase sounds go through a second source and
 * leave this state alone.
 */
#include "settings/SoundManager.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "records/SceneLayout.h"

namespace tb {

namespace {
constexpr float kMusicStartDelay = 1.6f;  // seconds of game time before the first track
}  // namespace

Ref<SoundManager>& SoundManager::instance(Engine& engine) { return serviceSlot<SoundManager>(engine); }

SoundManager* SoundManager::soundManager(Engine& engine) {
    return serviceInstance<SoundManager>(engine, "SoundManager");
}

void SoundManager::onCreate() {
    // A duplicate must stop here, or a second music sequence would start beside the first.
    if (!registerLongLivedService(*this)) return;
    // Guarantees a layout, since OnSceneChange uses it without a check.
    if (!sceneLayout) sceneLayout = std::make_shared<SceneLayout>();
    startSequence(PlayBackGroundMusics());
}

void SoundManager::onSceneStart() {
    if (instance(engine()).get() != this || sceneChanged_.active()) return;
    sceneChanged_ = engine().scenes.activeSceneChanged.subscribe(
        *this, [this](const std::pair<Scene, Scene>& s) { OnSceneChange(s.first, s.second); });
}

void SoundManager::onDestroy() { sceneChanged_.reset(); }

Sequence SoundManager::PlayBackGroundMusics() {
    co_await WaitSeconds{kMusicStartDelay};
    backgroundmusics = mainmenumusicSounds;
    AudioSource* player = musicAd.get();
    if (!backgroundmusics.empty()) {
        // Only the first track is random; later ones follow in list order from this position.
        currentmusic = engine().random.range(0, int(backgroundmusics.size()));
        if (player) player->playOneShot(backgroundmusics[size_t(currentmusic)]);
    }
    for (;;) {
        // Fetched anew each frame, as the source may have gone while the sequence was suspended.
        player = musicAd.get();
        // Without a music player there is nothing to follow; the list position stays put.
        if (player && !player->isPlaying() && !backgroundmusics.empty()) {
            currentmusic += 1;
            // Wraps at the end: in a list of three, position 2 becomes 3 and then 0.
            if (currentmusic >= int(backgroundmusics.size())) currentmusic = 0;
            player->playOneShot(backgroundmusics[size_t(currentmusic)]);
        }
        // Gives control back until the next frame; without it the loop would never return.
        co_await NextFrame{};
    }
}

void SoundManager::OnSceneChange(const Scene&, const Scene&) {
    const int i = engine().scenes.activeScene().buildIndex;
    // sceneIndex stands for the kind of scene last switched to. With 0 a menu and 3 and 4 levels,
    // going 0 to 3 switches the list and stores 3, going on to 4 changes nothing, and returning to
    // 0 switches back.
    const bool menu = sceneLayout->isMenu(i), wasMenu = sceneLayout->isMenu(sceneIndex);
    if (!menu && wasMenu) {
        backgroundmusics = gameplaymusicSounds;
        currentmusic = 0;
        sceneIndex = i;
    } else if (menu && !wasMenu) {
        backgroundmusics = mainmenumusicSounds;
        currentmusic = 0;
        sceneIndex = i;
    }
}

void SoundManager::PlayButtonSound() {
    AudioSource* player = buttonAd.get();
    if (!player || buttonsounds.empty()) return;
    player->playOneShot(buttonsounds[size_t(engine().random.range(0, int(buttonsounds.size())))]);
}

void SoundManager::PlayBuySound() {
    if (AudioSource* player = buttonAd.get()) player->playOneShot(buysound);
}

TB_REGISTER(SoundManager) {
    t.property<Ref<SoundManager>>(
        "instance", [](const SoundManager& self) { return SoundManager::instance(self.engine()); }, nullptr);
    // Working state: a list loaded here is replaced by the menu list when the start delay ends.
    t.field("backgroundmusics", &SoundManager::backgroundmusics);
    t.field("sceneIndex", &SoundManager::sceneIndex);
    t.field("currentmusic", &SoundManager::currentmusic);
    t.field("musicAd", &SoundManager::musicAd);
    t.field("buttonAd", &SoundManager::buttonAd);
    t.field("mainmenumusicSounds", &SoundManager::mainmenumusicSounds);
    t.field("gameplaymusicSounds", &SoundManager::gameplaymusicSounds);
    t.field("buttonsounds", &SoundManager::buttonsounds);
    t.field("buysound", &SoundManager::buysound);
    t.field("sceneLayout", &SoundManager::sceneLayout);
    t.method("PlayButtonSound", &SoundManager::PlayButtonSound);
    t.method("PlayBuySound", &SoundManager::PlayBuySound);
}

}  // namespace tb
