/*
 * Runs the settings service inside a whole engine and checks that a changed control reaches the
 * settings record, the render and mixer state and the save file. The SettingsLaunch fixture
 * rebuilds the engine over one temporary folder, so what one launch saves is what the next one
 * reads. It counts saves by wrapping the rename file operation, and both that count and the log
 * keep growing across the launches of a test. Two tests do without the fixture: one for the
 * decibel conversion, one for a service that its accessor makes with no data installed.
 */
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "input/UIButton.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/DataLibrary.h"
#include "platform/io/FileOps.h"
#include "platform/io/Storage.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchInput.h"
#include "progress/SaveManager.h"
#include "records/SettingsPreset.h"
#include "settings/ServiceScenes.h"
#include "settings/SoundManager.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1 / 60.0f;

// A level with its own camera and settings button, as the player's interface gives one.
constexpr const char* kLevel = R"([
  {"name": "LevelCamera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
  {"name": "Canvas", "layer": 5, "components": [{"type": "Canvas"}], "children": [
    {"name": "EventSystem", "components": [{"type": "EventSystemObject"}]},
    {"name": "SettingsButton", "layer": 5, "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "anchoredPosition": [80, -60],
       "sizeDelta": [120, 80]},
      {"type": "Image"}, {"type": "CanvasGroup"}, {"type": "UIButton"}]}]}
])";

// Launches of the game sharing one persistent folder: each launch is a fresh engine that loads the
// first scene of the build list (its save, sound and settings services and settings button) from
// the shipped data.
class SettingsLaunch : public ::testing::Test {
  protected:
    // mkdtemp replaces the X letters in place, so it needs the string's writable buffer. If it
    // fails the folder stays empty, and SetUp stops the test.
    std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tb_settings_XXXXXX").string();
        return ::mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    std::unique_ptr<Engine> engine;
    // Keeps a reference to the engine, so it has to be reset before the engine, both in launch and
    // in TearDown.
    std::unique_ptr<tbtest::ServiceScenes> scenes;
    // Lines from every launch of a test; launch adds to the list and does not clear it.
    std::vector<std::string> log;
    int settingsWrites = 0;  // completed writes of the settings file
    std::unique_ptr<ScopedFileOps> counting;

    void SetUp() override {
        ASSERT_FALSE(folder.empty());
        FileOps ops = FileOps::posix();
        // A rename onto a path containing "playerConfig" counts as one write of the settings. The
        // real rename still runs, so the file is there for the next launch.
        ops.rename = [this](const char* from, const char* to) {
            if (std::string(to).find("playerConfig") != std::string::npos) ++settingsWrites;
            return std::rename(from, to);
        };
        counting = std::make_unique<ScopedFileOps>(ops);
    }
    // The scene list goes before the engine it refers to, and the folder last, when no engine is
    // left to use it.
    void TearDown() override {
        scenes.reset();
        engine.reset();
        fs::remove_all(folder);
    }

    // A new run of the game up to its first frame; `beforeStart` runs once every object of the
    // title scene is created and before any scene-start step.
    void launch(const std::function<void()>& beforeStart = nullptr) {
        // The previous engine is gone before the new one is built, so two runs never share the
        // folder at the same time.
        scenes.reset();
        engine.reset();
        engine = std::make_unique<Engine>();
        // Set before the first scene loads, because the services of that scene read their saved
        // files from here.
        setPersistentFolder(*engine, folder);
        installData(*engine, defaultDataRoot());
        logSink(*engine).write = [this](const std::string& line) { log.push_back(line); };
        // Its constructor copies the engine's build list and scene loader, so the data must be
        // installed first; otherwise shipped(0) would find no scene to put back.
        scenes = std::make_unique<tbtest::ServiceScenes>(*engine);
        scenes->shipped(0);
        scenes->set(2, kLevel);
        scenes->set(3, kLevel);
        // The callback refers to the local beforeStart, so it must be removed before launch
        // returns. Zero stands for no callback added.
        int hook = 0;
        if (beforeStart)
            hook =
                engine->scenes.activeSceneChanged.add([&](const std::pair<Scene, Scene>&) { beforeStart(); });
        engine->scenes.loadScene(0);
        if (hook) engine->scenes.activeSceneChanged.remove(hook);
        engine->frame(kFrame);
    }
    // What these helpers return belongs to the current engine and is dead after the next launch.
    // Call them again after a launch instead of keeping a reference.
    SettingsManager& settings() { return *SettingsManager::instance(*engine).get(); }
    SettingsPreset& record() { return *settings().settingsPreset; }
    RenderSettings& render() { return engine->extension<RenderSettings>(); }
    // Works only because the library returns the shared mixer record that the service changes; a
    // fresh copy would not show a slider's effect.
    float db(const char* mixer) {
        return dataLibrary(*engine)
            .record<AudioMixer>(*engine, std::string("records/mixers/") + mixer + ".json")
            ->volumeDb;
    }
    // Down and up on an interface element: one click in the next frame.
    void tap(GameObject* element) {
        // A failed assertion leaves only this helper. The calling test goes on after the failure
        // is recorded.
        ASSERT_NE(element, nullptr);
        // The touch goes to a screen point, not to the element itself, so anything lying over the
        // centre takes the click instead.
        vec2 at = element->getComponent<RectTransform>()->centre();
        engine->system<TouchInput>().down(3, at);
        engine->system<TouchInput>().up(3, at);
        engine->frame(kFrame);
    }
    GameObject* panel() { return settings().settingsPanel.get(); }
    bool buttonSoundPlaying() { return SoundManager::instance(*engine)->buttonAd->isPlaying(); }
};

TEST(SettingsVolume, ALinearVolumeBecomesDecibelsClampedToTheFloor) {
    struct Case {
        float volume, floorDb, db;
    };
    // The expected value is 20 * log10(volume), held between the floor and 0. A volume of 0.001
    // gives -60, which a floor of -50 raises to -50 and a floor of -80 leaves alone. Zero,
    // negative and NaN volumes give the floor, and 2 gives 0 instead of about +6.
    for (Case c :
         {Case{1, -50, 0}, Case{0.5f, -50, -6.0206f}, Case{0.5f, -80, -6.0206f}, Case{0.1f, -50, -20},
          Case{0.1f, -80, -20}, Case{0.001f, -50, -50}, Case{0.001f, -80, -60}, Case{0, -50, -50},
          Case{0, -80, -80}, Case{-1, -80, -80}, Case{std::nanf(""), -80, -80}, Case{2, -80, 0}}) {
        SCOPED_TRACE(testing::Message() << c.volume << " floor " << c.floorDb);
        EXPECT_NEAR(SettingsManager::volumeToDecibels(c.volume, c.floorDb), c.db, 1e-3f);
    }
}

TEST_F(SettingsLaunch, VolumesFromTheSlidersUseTheSilenceFloorAndTheSavedOnesTheStartFloorAtTheNextLaunch) {
    struct Case {
        float volume, sliderDb, launchDb;
    };
    // The floor is -80 for a slider change and -50 at a launch, so only quiet volumes differ:
    // 0.001 is -60 dB from the slider but -50 dB after the restart, while 0.1 is -20 dB both
    // times.
    for (Case c : {Case{0, -80, -50}, Case{0.001f, -60, -50}, Case{0.1f, -20, -20},
                   Case{0.5f, -6.0206f, -6.0206f}, Case{1, 0, 0}}) {
        SCOPED_TRACE(c.volume);
        launch();
        settings().musicSlider->setValue(c.volume);
        settings().sfxSlider->setValue(c.volume);
        EXPECT_NEAR(db("music"), c.sliderDb, 1e-3f);
        EXPECT_NEAR(db("sfx"), c.sliderDb, 1e-3f);
        // Nothing saves explicitly before this restart; the sliders' change handlers must have
        // done it.
        launch();
        // The record keeps the linear volume, so the higher floor at launch changes neither the
        // saved value nor the slider.
        EXPECT_FLOAT_EQ(record().music, c.volume);
        EXPECT_NEAR(db("music"), c.launchDb, 1e-3f);
        EXPECT_NEAR(db("sfx"), c.launchDb, 1e-3f);
        EXPECT_FLOAT_EQ(settings().musicSlider->value(), c.volume);
        EXPECT_FLOAT_EQ(settings().sfxSlider->value(), c.volume);
    }
}

TEST_F(SettingsLaunch, StartingPutsTheSavedValuesIntoTheControlsAndSavesNothing) {
    launch();
    // These values go straight into the record, past the controls and their handlers, so it takes
    // the next launch to apply them.
    record().senstivity = 22;
    record().renderScale = 0.3f;
    record().shadowDistance = 12;
    record().usePostProcessing = false;
    record().textureQuality = 2;
    record().targetFps = TargetFps::FPS30;
    record().music = 0.25f;
    SaveManager::instance(*engine)->Save();
    // Taken after the explicit Save, whose own write must not count against the launch that
    // follows.
    const int writes = settingsWrites;

    launch();
    // Filling the controls with saved values must not act like a player's change. The handlers
    // behind the controls hold back while onStart is true, and it is false again once the first
    // frame has run.
    EXPECT_EQ(settingsWrites, writes) << "a start writes nothing";
    EXPECT_FALSE(settings().onStart);
    EXPECT_FLOAT_EQ(settings().senstivitySlider->value(), 22);
    EXPECT_FLOAT_EQ(settings().renderScaleSlider->value(), 0.3f);
    EXPECT_FLOAT_EQ(settings().shadowDistanceSlider->value(), 12);
    EXPECT_FALSE(settings().postProcessingtoggle->isOn);
    EXPECT_FLOAT_EQ(settings().musicSlider->value(), 0.25f);
    // The record applied to the platform.
    EXPECT_EQ(render().targetFrameRate, 30);
    EXPECT_FLOAT_EQ(render().renderScale, 0.3f);
    EXPECT_FLOAT_EQ(render().shadowDistance, 12);
    EXPECT_FLOAT_EQ(render().qualityShadowDistance, 12);
    EXPECT_EQ(render().textureDetailLimit, 2);
    Camera* camera = engine->findComponent<Camera>();
    EXPECT_FALSE(camera->renderPostProcessing);
    EXPECT_FALSE(buttonSoundPlaying()) << "no control event got through to a handler";
}

TEST_F(SettingsLaunch, EachChangeHandlerStoresAppliesAndSaves) {
    launch();
    Camera* camera = engine->findComponent<Camera>();
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> applied;
    };
    // The lambdas fetch the service and the record when they run, while the camera pointer is
    // taken once; that holds because every case runs in the same engine. The two volume cases
    // check only the record, since the decibels have their own test.
    const Case cases[] = {
        {"sensitivity", [&] { settings().senstivitySlider->setValue(4); },
         [&] { return record().senstivity == 4; }},
        {"render scale", [&] { settings().renderScaleSlider->setValue(0.8f); },
         [&] { return record().renderScale == 0.8f && render().renderScale == 0.8f; }},
        {"shadow distance", [&] { settings().shadowDistanceSlider->setValue(7); },
         [&] {
             // Exact comparison is intended: the value must pass unchanged from the slider to the
             // record and the platform, with no rounding to steps on the way.
             return record().shadowDistance == 7 && render().shadowDistance == 7 &&
                    render().qualityShadowDistance == 7;
         }},
        {"post-processing", [&] { settings().postProcessingtoggle->setIsOn(false); },
         [&] { return !record().usePostProcessing && !camera->renderPostProcessing; }},
        {"texture detail", [&] { settings().SetTextureQuality(1); },
         [&] { return record().textureQuality == 1 && render().textureDetailLimit == 1; }},
        {"music", [&] { settings().musicSlider->setValue(0.3f); }, [&] { return record().music == 0.3f; }},
        {"effects", [&] { settings().sfxSlider->setValue(0.4f); }, [&] { return record().sfx == 0.4f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int writes = settingsWrites;
        c.change();
        EXPECT_TRUE(c.applied());
        // The count only has to grow, so a handler may write the file more than once for one
        // change.
        EXPECT_GT(settingsWrites, writes);
    }
    // What was saved is what the next launch starts with.
    launch();
    EXPECT_EQ(record().senstivity, 4);
    EXPECT_EQ(record().textureQuality, 1);
    EXPECT_EQ(render().textureDetailLimit, 1);
    EXPECT_FLOAT_EQ(render().shadowDistance, 7);
    EXPECT_FALSE(engine->findComponent<Camera>()->renderPostProcessing);
}

TEST_F(SettingsLaunch, TextureDetailSavesAndAppliesBeforeTheStartStepEndsWhileTheOtherHandlersWait) {
    launch();  // a first launch sets up the save files
    const int writes = settingsWrites;
    // The callback runs while onStart is still true. SetTextureQuality works even then, whereas
    // the volume and render scale handlers return without storing anything.
    launch([&] {
        ASSERT_TRUE(settings().onStart);
        settings().SetTextureQuality(3);
        settings().ChangeMusicVolume(0.2f);
        settings().ChangeRenderScale(0.9f);
        EXPECT_EQ(render().textureDetailLimit, 3);
    });
    EXPECT_GT(settingsWrites, writes);
    EXPECT_EQ(record().textureQuality, 3);
    EXPECT_EQ(render().textureDetailLimit, 3);
    // The value from the first launch, which the ignored call had to leave in place. The same goes
    // for the render scale of 0.5 below.
    EXPECT_EQ(record().music, 1) << "ignored while starting";
    EXPECT_EQ(record().renderScale, 0.5f) << "ignored while starting";
    // One more launch shows that the texture level reached the disk and not just the record in
    // memory.
    launch();
    EXPECT_EQ(record().textureQuality, 3);
}

TEST_F(SettingsLaunch, TheSettingsButtonOpensAndClosesThePanelRaisingEachEventOnce) {
    launch();
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(panel()->activeSelf()) << "hidden at start";
    std::vector<std::string> events;
    // Both events come before the panel changes, so a subscriber that asks the panel sees the old
    // state: hidden on open, shown on close. The event itself tells what comes next.
    settings().OnSettingsOpen.add([&] {
        events.push_back("open");
        EXPECT_FALSE(panel()->activeSelf()) << "raised before the panel flips";
    });
    settings().OnSettingsClose.add([&] {
        events.push_back("close");
        EXPECT_TRUE(panel()->activeSelf());
    });
    tap(engine->findByName("SettingsButton"));
    EXPECT_TRUE(panel()->activeSelf());
    EXPECT_TRUE(buttonSoundPlaying()) << "the button sound";
    tap(panel()->transform().find("Window/CloseButton"));
    EXPECT_FALSE(panel()->activeSelf());
    EXPECT_EQ(events, (std::vector<std::string>{"open", "close"}));
    // Each toggle logs one line. Comparing the whole log also shows that the launch and the first
    // frame logged nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"SettingsPanel", "SettingsPanel"}));
}

TEST_F(SettingsLaunch, ThePanelsTextureButtonStepsThroughTheFourLevelsAndTheReadoutsFollowTheSliders) {
    launch();
    tap(engine->findByName("SettingsButton"));
    GameObject* button = panel()->transform().find("Window/TextureDetail/Button");
    Text* label = button->transform().find("Label")->getComponent<Text>();
    EXPECT_EQ(label->text, "FULL");
    // Each tap moves to (level + 1) % 4, so from 0 the levels run 1, 2, 3, 0. The fifth tap shows
    // that stepping goes on after the wrap.
    for (auto [level, name] :
         {std::pair{1, "HALF"}, {2, "QUARTER"}, {3, "EIGHTH"}, {0, "FULL"}, {1, "HALF"}}) {
        SCOPED_TRACE(name);
        tap(button);
        EXPECT_EQ(record().textureQuality, level);
        EXPECT_EQ(render().textureDetailLimit, level);
        EXPECT_EQ(label->text, name);
    }
    struct Readout {
        const char* row;
        float value;
        const char* shown;
    };
    // 12.25 lies exactly halfway between two one-decimal values and is expected as 12.2, the even
    // neighbour, not 12.3.
    for (Readout r :
         {Readout{"Music", 0.3f, "30%"}, Readout{"Effects", 0, "0%"}, Readout{"Sensitivity", 12.25f, "12.2"},
          Readout{"RenderScale", 0.75f, "75%"}, Readout{"ShadowDistance", 20, "20 m"}}) {
        SCOPED_TRACE(r.row);
        GameObject* row = panel()->transform().find(std::string("Window/") + r.row);
        // No frame runs before the check, so the readout has to be updated within setValue, by the
        // slider's change event.
        row->transform().find("Slider")->getComponent<Slider>()->setValue(r.value);
        EXPECT_EQ(row->transform().find("Value")->getComponent<Text>()->text, r.shown);
    }
}

TEST_F(SettingsLaunch, ASceneChangeDropsOldSubscribersAndBindsTheNewSettingsButtonAndCameras) {
    launch();
    int oldCalls = 0, newCalls = 0;
    settings().OnSettingsOpen.add([&] { ++oldCalls; });
    settings().OnSettingsClose.add([&] { ++oldCalls; });
    tap(engine->findByName("SettingsButton"));
    ASSERT_EQ(oldCalls, 1);
    settings().postProcessingtoggle->setIsOn(false);

    engine->scenes.loadScene(2);
    EXPECT_TRUE(panel()->activeSelf()) << "a scene change does not close the panel";
    // The scene change empties both events, so code in the new scene must subscribe after the
    // load; anything added earlier is dropped.
    EXPECT_EQ(settings().OnSettingsOpen.count() + settings().OnSettingsClose.count(), 0);
    settings().OnSettingsOpen.add([&] { ++newCalls; });
    settings().OnSettingsClose.add([&] { ++newCalls; });
    GameObject* button = engine->findByName("SettingsButton");
    EXPECT_EQ(settings().settingsbutton.get(), button->getComponent<UIButton>());
    Camera* camera = engine->findByPath("LevelCamera")->getComponent<Camera>();
    EXPECT_FALSE(camera->renderPostProcessing) << "the new scene's camera takes the setting";
    // The list is rebuilt for the new scene: a single entry means the title scene's camera is no
    // longer in it.
    ASSERT_EQ(settings().cameras.size(), 1u);
    EXPECT_EQ(settings().cameras[0].get(), camera);

    // The open panel covers the level's button; its close button hides it, then the level's opens it.
    tap(panel()->transform().find("Window/CloseButton"));
    EXPECT_FALSE(panel()->activeSelf());
    tap(button);
    EXPECT_TRUE(panel()->activeSelf());
    EXPECT_EQ(oldCalls, 1) << "the previous scene's subscribers got nothing";
    // One call for the close through the panel's own button and one for the open through the
    // level's button.
    EXPECT_EQ(newCalls, 2);

    // A player made later in the level gets the setting too.
    GameObject* eye = engine->createObject("PlayerCamera");
    // The list is filled at the scene change, so a camera added afterwards needs the
    // UpdateCameraPostProcessing call below, which sets it and brings the list to two.
    auto* late = eye->addComponent<Camera>();
    settings().UpdateCameraPostProcessing();
    EXPECT_FALSE(late->renderPostProcessing);
    EXPECT_EQ(settings().cameras.size(), 2u);
}

TEST_F(SettingsLaunch, TheEffectsSliderScalesEveryGameSoundAndTheMusicSliderTheMusic) {
    launch();
    auto& lib = dataLibrary(*engine);
    auto music = lib.record<AudioMixer>(*engine, "records/mixers/music.json");
    auto sfx = lib.record<AudioMixer>(*engine, "records/mixers/sfx.json");
    // Every sound source of the shipped templates plays through one of the two mixers: music only
    // from the sound service's music player.
    int sources = 0;
    // Each template is created, checked and destroyed at once, so sources do not pile up. The key
    // is the path relative to the data root, such as "templates/knife.json".
    for (auto& entry : fs::recursive_directory_iterator(defaultDataRoot() + "/templates")) {
        const std::string key = fs::relative(entry.path(), defaultDataRoot()).string();
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(key);
        GameObject* root = instantiate(*engine, TemplateRef{key}, vec3(0, -50, 0));
        const SoundManager* service = root->getComponent<SoundManager>();
        for (AudioSource* s : root->getComponentsInChildren<AudioSource>(true)) {
            ++sources;
            // Only a template with a SoundManager at its root may hold a music source; without
            // one, each source is expected on the effects mixer.
            const bool isMusic = service && s == service->musicAd.get();
            EXPECT_EQ(s->outputAudioMixerGroup, isMusic ? music : sfx) << s->gameObject().path();
        }
        engine->destroyImmediate(root);
    }
    // Guards against a loop that found no templates and so checked nothing.
    EXPECT_GE(sources, 10);

    AudioSource* shot =
        instantiate(*engine, TemplateRef{"templates/knife.json"}, vec3(0))->getComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    clip->decay = 0;
    shot->playOneShot(clip);
    // Each mix call gets the same argument, so the results differ only by the mixer's gain. A
    // slider at 0.1 means -20 dB, and 10^(-20/20) is 0.1 again.
    const float loud = shot->mix(0.0007);
    // A zero sample would make the scaled and silent checks below pass without proving anything.
    ASSERT_NE(loud, 0.f);
    settings().sfxSlider->setValue(0.1f);
    EXPECT_NEAR(shot->mix(0.0007), loud * 0.1f, std::abs(loud) * 1e-4f);
    settings().sfxSlider->setValue(0);
    // By the formula -80 dB would still leave a gain of 0.0001; the exact zero requires the floor
    // to count as full silence.
    EXPECT_EQ(shot->mix(0.0007), 0.f) << "-80 dB is silence";
    settings().musicSlider->setValue(0.5f);
    EXPECT_NEAR(music->gain(), 0.5f, 1e-4f);
}

TEST(SettingsAccessor, AServiceMadeByItsAccessorWithoutRecordPanelOrControlsRunsQuietly) {
    Engine engine;
    // No data is installed, so the build list is empty and the helper makes its minimum of six
    // scenes, which is why index 2 exists.
    tbtest::ServiceScenes scenes{engine};
    scenes.set(2, kLevel);
    std::vector<std::string> log;
    logSink(engine).write = [&](const std::string& line) { log.push_back(line); };
    // The first call creates the service object. The last line of the test expects the same
    // pointer, so the service has to survive the scene load in between.
    SettingsManager* s = SettingsManager::settingsManager(engine);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject().name, "SettingsManager");
    engine.frame(kFrame);
    EXPECT_FALSE(s->onStart);
    s->ChangeSenstivity(3);
    s->ChangeMusicVolume(0);
    s->TogglePostProcessing(false);
    s->SetTextureQuality(2);
    engine.scenes.loadScene(2);
    int opened = 0;
    s->OnSettingsOpen.add([&] { ++opened; });
    // With no panel to flip, the toggle still raises the open event and logs its line. That line
    // is the whole log, so the handler calls above were silent.
    s->ToggleSettingsPanel();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(log, std::vector<std::string>{"SettingsPanel"});
    EXPECT_EQ(SettingsManager::settingsManager(engine), s);
}

}  // namespace
}  // namespace tb
