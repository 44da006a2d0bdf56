/*
 * Carries one shared settings record out to the render settings, the cameras, the two mixers and
 * the panel controls, and turns control changes back into record writes and saves. Creation
 * registers the service, binds the settings button and gathers cameras; the start step then takes
 * the sound and save services, holds the record to the slider ranges, applies it and fills the
 * controls. onStart stays set through both steps, so events raised by filling the controls neither
 * write the record nor save. Each later change of active scene rebinds the button and rebuilds the
 * camera list.
 */
#include "settings/SettingsManager.h"

#include <algorithm>
#include <cmath>

#include "input/UIButton.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Service.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "progress/SaveManager.h"
#include "records/SettingsPreset.h"
#include "settings/SoundManager.h"
#include "world/LevelEvents.h"

namespace tb {

namespace {
constexpr float kStartFloorDb = -50;   // applying the saved record
// The two floors differ for very low volumes: 0.001 works out at -60 dB, which becomes -50 when
// the record is applied but stays -60 when the slider is moved.
constexpr float kSliderFloorDb = -80;  // moving a volume slider: silence
constexpr const char* kVolume = "Volume";
}  // namespace

Ref<SettingsManager>& SettingsManager::instance(Engine& engine) {
    return serviceSlot<SettingsManager>(engine);
}

SettingsManager* SettingsManager::settingsManager(Engine& engine) {
    return serviceInstance<SettingsManager>(engine, "SettingsManager");
}

float SettingsManager::volumeToDecibels(float volume, float floorDb) {
    // log10(0) is minus infinity; a negative or NaN volume counts as silence too.
    if (!(volume > 0)) return floorDb;
    // The upper bound stops a volume above 1 from amplifying: 2 would give about +6 dB and is held
    // to 0. Within range, 0.5 gives about -6 dB and 0.1 gives -20. floorDb must not be above 0, or
    // the bounds of the clamp would be reversed.
    return std::clamp(20 * std::log10(volume), floorDb, 0.0f);
}

void SettingsManager::onCreate() {
    onStart = true;
    graphicsasset = &engine().extension<RenderSettings>();
    // A duplicate stops here, before it can bind the button, gather cameras or hide a panel.
    if (!registerLongLivedService(*this)) return;
    bindSettingsButton();
    cameras.clear();
    for (Camera* cam : engine().findComponents<Camera>()) cameras.emplace_back(cam);
    // Starting hidden makes the first ToggleSettingsPanel call take the opening branch.
    if (GameObject* panel = settingsPanel.get()) panel->setActive(false);
}

void SettingsManager::onSceneStart() {
    // Only the registered instance goes on, so a duplicate never applies its own record.
    if (instance(engine()).get() != this) return;
    soundManager = Ref<SoundManager>(SoundManager::soundManager(engine()));
    saveManager = Ref<SaveManager>(SaveManager::saveManager(engine()));
    if (!sceneChanged_.active())
        sceneChanged_ = engine().scenes.activeSceneChanged.subscribe(
            *this, [this](const std::pair<Scene, Scene>& s) { UpdateSettingsChange(s.first, s.second); });
    // The order matters: holding the record first gives the platform and the controls the same
    // in-range numbers.
    holdToSliders();
    SetSettings();
    SetUI();
    // Cleared last, because the events raised inside SetUI must still find it set; from here on
    // the handlers accept changes.
    onStart = false;
}

// Changes the record in memory and does not call save() itself. Frame rate and texture quality
// have no slider here and pass through as they are.
void SettingsManager::holdToSliders() {
    SettingsPreset* s = settingsPreset.get();
    if (!s) return;
    // A value from the settings file counts only as far as its slider could have set it.
    auto hold = [](float& value, const Ref<Slider>& slider) {
        // With a slider of 0.5 to 1, a stored 3 becomes 1. Where no slider is set, the value stays
        // as it was read.
        if (Slider* c = slider.get()) value = c->clampValue(value);
    };
    hold(s->senstivity, senstivitySlider);
    hold(s->renderScale, renderScaleSlider);
    hold(s->shadowDistance, shadowDistanceSlider);
    hold(s->music, musicSlider);
    hold(s->sfx, sfxSlider);
}

void SettingsManager::onDestroy() {
    // Both callbacks capture this, so they must not outlive the component.
    sceneChanged_.reset();
    buttonClick_.reset();
}

void SettingsManager::bindSettingsButton() {
    GameObject* go = engine().findByName(settingsButton);
    UIButton* button = go ? go->getComponent<UIButton>() : nullptr;
    // When the scene has no such button, the earlier reference and subscription are left as they
    // are.
    if (!button) return;
    // The same button (one kept across loads) is bound once.
    if (button == settingsbutton.get() && buttonClick_.active()) return;
    settingsbutton = Ref<UIButton>(button);
    buttonClick_ = button->OnClick.subscribe(*this, [this] { ToggleSettingsPanel(); });
}

// Pushes the record one way, without saving or moving the controls. It uses graphicsasset, so it
// must not run before onCreate has set it.
void SettingsManager::SetSettings() {
    SettingsPreset* s = settingsPreset.get();
    if (!s) return;
    RenderSettings& r = *graphicsasset;
    r.setTargetFrameRate(int(s->targetFps));
    r.setRenderScale(s->renderScale);
    // The quality level's shadow distance and the current one are kept equal, here and in
    // ChangeShadowDistance.
    r.setQualityShadowDistance(s->shadowDistance);
    r.setShadowDistance(s->shadowDistance);
    r.setTextureDetailLimit(s->textureQuality);
    for (auto& cam : cameras)
        if (Camera* c = cam.get()) c->renderPostProcessing = s->usePostProcessing;
    if (sfx) sfx->setFloat(kVolume, volumeToDecibels(s->sfx, kStartFloorDb));
    if (music) music->setFloat(kVolume, volumeToDecibels(s->music, kStartFloorDb));
}

// Also registered as a method: when it is called after the start step, onStart is clear, so a
// control's event is handled like a change made by the player and saves.
void SettingsManager::SetUI() {
    SettingsPreset* s = settingsPreset.get();
    if (!s) return;
    // Copies first: each control's event runs a handler, which ignores it while onStart is set.
    const SettingsPreset v = *s;
    if (Slider* c = senstivitySlider.get()) c->setValue(v.senstivity);
    if (Slider* c = renderScaleSlider.get()) c->setValue(v.renderScale);
    if (Slider* c = shadowDistanceSlider.get()) c->setValue(v.shadowDistance);
    if (Toggle* c = postProcessingtoggle.get()) c->setIsOn(v.usePostProcessing);
    if (Toggle* c = hintsToggle.get()) c->setIsOn(v.hints);
    if (Slider* c = musicSlider.get()) c->setValue(v.music);
    if (Slider* c = sfxSlider.get()) c->setValue(v.sfx);
}

void SettingsManager::ChangeSenstivity(float value) {
    if (onStart || !settingsPreset) return;
    // Nothing is pushed to the platform: the record is the only place this value is written.
    settingsPreset->senstivity = value;
    save();
}

void SettingsManager::ChangeRenderScale(float value) {
    if (onStart || !settingsPreset) return;
    settingsPreset->renderScale = value;
    graphicsasset->setRenderScale(value);
    // Saving comes last, once the record holds the new value.
    save();
}

void SettingsManager::ChangeShadowDistance(float value) {
    if (onStart || !settingsPreset) return;
    settingsPreset->shadowDistance = value;
    graphicsasset->setShadowDistance(value);
    graphicsasset->setQualityShadowDistance(value);
    save();
}

void SettingsManager::TogglePostProcessing(bool value) {
    // The check stands before the click sound, so filling the toggle during the start step is
    // silent.
    if (onStart || !settingsPreset) return;
    playButtonSound();
    settingsPreset->usePostProcessing = value;
    // Reaches the cameras found by the last scan; one created later gets the switch from the next
    // UpdateCameraPostProcessing.
    for (auto& cam : cameras)
        if (Camera* c = cam.get()) c->renderPostProcessing = value;
    save();
}

void SettingsManager::ToggleHints(bool value) {
    if (onStart || !settingsPreset) return;
    playButtonSound();
    settingsPreset->hints = value;
    save();
}

void SettingsManager::ChangeMusicVolume(float value) {
    if (onStart || !settingsPreset) return;
    // The record keeps the slider's linear value, never decibels; the conversion is made anew
    // whenever it goes to the mixer. Without a mixer the value is still stored and saved.
    settingsPreset->music = value;
    if (music) music->setFloat(kVolume, volumeToDecibels(value, kSliderFloorDb));
    save();
}

void SettingsManager::ChangeSfxVolume(float value) {
    if (onStart || !settingsPreset) return;
    settingsPreset->sfx = value;
    if (sfx) sfx->setFloat(kVolume, volumeToDecibels(value, kSliderFloorDb));
    save();
}

// The click comes before the record check, so a press is heard even with no record. The level is
// stored as given; TextureQualityButton::Next keeps its own calls within 0..3.
void SettingsManager::SetTextureQuality(int value) {
    playButtonSound();
    if (!settingsPreset) return;
    settingsPreset->textureQuality = value;
    graphicsasset->setTextureDetailLimit(value);
    save();
}

// The panel's state before the flip picks the event: visible means closing, hidden or absent means
// opening. Subscribers therefore run while the panel still has its old state.
void SettingsManager::ToggleSettingsPanel() {
    playButtonSound();
    logLine(engine(), "SettingsPanel");
    GameObject* panel = settingsPanel.get();
    if (panel && panel->activeInHierarchy())
        OnSettingsClose.invoke();
    else
        OnSettingsOpen.invoke();
    LevelEvents::of(engine()).settingsPanelToggled.invoke();
    // Looked up again because the handlers just run may have destroyed the panel.
    if ((panel = settingsPanel.get())) panel->flipActive();
}

void SettingsManager::UpdateSettingsChange(const Scene&, const Scene&) {
    // The service outlives the scenes, so listeners from the old one would otherwise pile up.
    // Whoever wants these events must subscribe after this handler has run, as earlier
    // subscriptions are dropped too.
    OnSettingsOpen.removeAll();
    OnSettingsClose.removeAll();
    bindSettingsButton();
    UpdateCameraPostProcessing();
}

void SettingsManager::UpdateCameraPostProcessing() {
    // Rebuilt from nothing, so cameras of unloaded scenes do not stay in the list. This happens
    // even without a record, which keeps the list right for one assigned later.
    cameras.clear();
    for (Camera* cam : engine().findComponents<Camera>()) cameras.emplace_back(cam);
    // Without a record there is no setting to apply.
    if (!settingsPreset) return;
    for (auto& cam : cameras)
        if (Camera* c = cam.get()) c->renderPostProcessing = settingsPreset->usePostProcessing;
}

// Before the start step takes the services, the registered ones serve (texture detail can change then).
void SettingsManager::playButtonSound() {
    // The fallback reads the registered instance instead of calling the get-or-create function, so
    // a click never brings a sound service into being.
    if (SoundManager* s = soundManager ? soundManager.get() : SoundManager::instance(engine()).get())
        s->PlayButtonSound();
}

void SettingsManager::save() {
    // With no save service registered the change still stands in memory, but nothing is written.
    if (SaveManager* s = saveManager ? saveManager.get() : SaveManager::instance(engine()).get()) s->Save();
}

TB_REGISTER(SettingsManager) {
    t.property<Ref<SettingsManager>>(
        "instance", [](const SettingsManager& self) { return SettingsManager::instance(self.engine()); },
        nullptr);
    // graphicsasset is not among the fields, since onCreate takes it from the engine.
    t.field("onStart", &SettingsManager::onStart);
    t.field("soundManager", &SettingsManager::soundManager);
    t.field("settingsbutton", &SettingsManager::settingsbutton);
    t.field("saveManager", &SettingsManager::saveManager);
    t.field("settingsPreset", &SettingsManager::settingsPreset);
    t.field("music", &SettingsManager::music);
    t.field("sfx", &SettingsManager::sfx);
    // The one field marked required; the sliders, toggles and mixers may be left unset, which is
    // why the code tests each before use.
    t.field("settingsPanel", &SettingsManager::settingsPanel).required();
    t.field("cameras", &SettingsManager::cameras);
    t.field("senstivitySlider", &SettingsManager::senstivitySlider);
    t.field("renderScaleSlider", &SettingsManager::renderScaleSlider);
    t.field("shadowDistanceSlider", &SettingsManager::shadowDistanceSlider);
    t.field("postProcessingtoggle", &SettingsManager::postProcessingtoggle);
    t.field("hintsToggle", &SettingsManager::hintsToggle);
    t.field("musicSlider", &SettingsManager::musicSlider);
    t.field("sfxSlider", &SettingsManager::sfxSlider);
    // Differs only in case from "settingsbutton" above: this is the object name to search for,
    // that is the reference found.
    t.field("settingsButton", &SettingsManager::settingsButton);
    t.field("OnSettingsOpen", &SettingsManager::OnSettingsOpen);
    t.field("OnSettingsClose", &SettingsManager::OnSettingsClose);
    t.method("ChangeSenstivity", &SettingsManager::ChangeSenstivity);
    t.method("ChangeRenderScale", &SettingsManager::ChangeRenderScale);
    t.method("ChangeShadowDistance", &SettingsManager::ChangeShadowDistance);
    t.method("TogglePostProcessing", &SettingsManager::TogglePostProcessing);
    t.method("ToggleHints", &SettingsManager::ToggleHints);
    t.method("ChangeMusicVolume", &SettingsManager::ChangeMusicVolume);
    t.method("ChangeSfxVolume", &SettingsManager::ChangeSfxVolume);
    t.method("SetTextureQuality", &SettingsManager::SetTextureQuality);
    t.method("ToggleSettingsPanel", &SettingsManager::ToggleSettingsPanel);
    t.method("UpdateCameraPostProcessing", &SettingsManager::UpdateCameraPostProcessing);
    t.method("SetSettings", &SettingsManager::SetSettings);
    t.method("SetUI", &SettingsManager::SetUI);
}

}  // namespace tb
