#pragma once
// The settings service for the whole run: applies the settings record to the platform (frame rate,
// render scale, shadow distance, texture detail, post-processing, music and effect volumes), drives
// the settings panel, saves after every change and raises events when the panel opens and closes.
// One instance, kept across scene loads together with its panel; a later duplicate destroys itself.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Ref.h"

namespace tb {

class Engine;
class AudioMixer;
class Camera;
class GameObject;
class SaveManager;
class SettingsPreset;
class Slider;
class SoundManager;
class Toggle;
class UIButton;
struct RenderSettings;
struct Scene;

class SettingsManager : public Component {
  public:
    static Ref<SettingsManager>& instance(Engine& engine);  // the engine's registered one
    // Get-or-create: makes a "SettingsManager" object when no live instance is registered.
    static SettingsManager* settingsManager(Engine& engine);

    bool onStart = false;            // from creation to the end of the start step; handlers ignore calls
    Ref<SoundManager> soundManager;  // taken when the scene starts
    Ref<UIButton> settingsbutton;    // the current scene's settings button, found by name
    Ref<SaveManager> saveManager;    // taken when the scene starts
    std::shared_ptr<SettingsPreset> settingsPreset;  // the settings record
    RenderSettings* graphicsasset = nullptr;         // the engine's render settings, taken at creation
    std::shared_ptr<AudioMixer> music;               // music mixer; "Volume" in dB
    std::shared_ptr<AudioMixer> sfx;                 // sound-effect mixer; "Volume" in dB
    Ref<GameObject> settingsPanel;                   // survives scene loads with the service
    std::vector<Ref<Camera>> cameras;                // every camera of the loaded scenes
    // UI
    Ref<Slider> senstivitySlider;
    Ref<Slider> renderScaleSlider;
    Ref<Slider> shadowDistanceSlider;
    Ref<Toggle> postProcessingtoggle;
    Ref<Toggle> hintsToggle;
    Ref<Slider> musicSlider;
    Ref<Slider> sfxSlider;
    std::string settingsButton = "SettingsButton";  // name of the object carrying the settings button

    EventList<> OnSettingsOpen;
    EventList<> OnSettingsClose;

    // Change handlers, bound to the panel controls. Each stores the value, applies it and saves;
    // all but SetTextureQuality ignore calls while onStart is set.
    void ChangeSenstivity(float value);
    void ChangeRenderScale(float value);
    void ChangeShadowDistance(float value);
    void TogglePostProcessing(bool value);
    void ToggleHints(bool value);
    void ChangeMusicVolume(float value);
    void ChangeSfxVolume(float value);
    void SetTextureQuality(int value);

    // Raises OnSettingsClose or OnSettingsOpen, then flips the panel.
    void ToggleSettingsPanel();
    // Takes every camera now loaded and gives each the record's post-processing switch.
    void UpdateCameraPostProcessing();

    // Applies the whole record to the platform (volumes floored at -50 dB).
    void SetSettings();
    // Puts the record's values into the panel controls.
    void SetUI();
    // Holds the record's values to their sliders' ranges (a settings file may hold any number).
    void holdToSliders();
    // Active-scene-changed handler: drops the panel event subscribers, binds the new scene's
    // settings button and cameras. The arguments are ignored.
    void UpdateSettingsChange(const Scene& current, const Scene& next);

    // 20 log10(volume) in decibels, clamped into floorDb..0; a volume of 0 gives the floor.
    static float volumeToDecibels(float volume, float floorDb);

    void onCreate() override;
    void onSceneStart() override;
    void onDestroy() override;

  private:
    void bindSettingsButton();
    void save();
    void playButtonSound();
    Subscription sceneChanged_;
    Subscription buttonClick_;  // ToggleSettingsPanel on settingsbutton's OnClick
};

}  // namespace tb
