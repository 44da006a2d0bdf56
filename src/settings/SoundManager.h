#pragma once
// Music and interface sounds for the whole run: background music played track after track from the
// menu list or the gameplay list by scene kind, without a break across scene loads, and button and
// purchase sounds on request. One instance, kept across scene loads; a later duplicate destroys itself.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"

namespace tb {

class Engine;
class AudioClip;
class AudioSource;
class SceneLayout;
struct Scene;

class SoundManager : public Component {
  public:
    static Ref<SoundManager>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes a "SoundManager" object when no live instance is registered.
    static SoundManager* soundManager(Engine& engine);

    std::vector<std::shared_ptr<AudioClip>> backgroundmusics;  // the list in use: menu or gameplay
    int sceneIndex = 0;         // build index of the scene that last switched the list; a menu: menu list
    int currentmusic = 0;       // position in backgroundmusics of the track last started
    Ref<AudioSource> musicAd;   // plays the music (feeds the music mixer)
    Ref<AudioSource> buttonAd;  // plays button and purchase sounds (feeds the sfx mixer)
    // BackGround Music Settings
    std::vector<std::shared_ptr<AudioClip>> mainmenumusicSounds;  // music of the menu scenes
    std::vector<std::shared_ptr<AudioClip>> gameplaymusicSounds;  // music of the levels
    // Button Sound Settings
    std::vector<std::shared_ptr<AudioClip>> buttonsounds;  // one picked at random per press
    std::shared_ptr<AudioClip> buysound;
    std::shared_ptr<SceneLayout> sceneLayout;  // which build indices are menu scenes

    // One button sound, picked uniformly at random; nothing when there are none.
    void PlayButtonSound();
    void PlayBuySound();
    // The music sequence, started once at creation and running for the life of the service.
    Sequence PlayBackGroundMusics();
    // Active-scene-changed handler: switches lists only when the scene kind changes. The arguments
    // are ignored; the active scene's build index decides.
    void OnSceneChange(const Scene& current, const Scene& next);

    void onCreate() override;
    void onSceneStart() override;
    void onDestroy() override;

  private:
    Subscription sceneChanged_;
};

}  // namespace tb
