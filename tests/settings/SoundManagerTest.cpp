/*
 * Steps the music and button-sound service frame by frame and checks which clip sounds on its two
 * audio sources. The clips are told apart by pointer, so a sounding clip can be traced back to its
 * place in the menu or gameplay list. The fixture loads the service in scene 0 and then hands it
 * short test tones; nextTrack runs frames until the music moves on. The tests without the fixture
 * build the service by hand, through its accessor, or from the shipped template.
 */
#include "settings/SoundManager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "settings/ServiceScenes.h"

namespace tb {
namespace {

constexpr float kFrame = 0.02f;  // seconds

std::shared_ptr<AudioClip> tone(float seconds, float hz) {
    auto c = std::make_shared<AudioClip>();
    c->length = seconds;
    c->frequency = hz;
    return c;
}

// A sound manager placed in scene 0 with its two players, as the service template places it.
class SoundManagerTest : public ::testing::Test {
  protected:
    Engine engine;
    tbtest::ServiceScenes scenes{engine};
    // At 0.02 s a frame, a menu tone lasts 25 frames and a gameplay tone below 35, far less than
    // the 200 frames nextTrack waits.
    std::vector<std::shared_ptr<AudioClip>> menu{tone(0.5f, 200), tone(0.5f, 210), tone(0.5f, 220)};
    std::vector<std::shared_ptr<AudioClip>> gameplay{tone(0.7f, 300), tone(0.7f, 310), tone(0.7f, 320)};
    SoundManager* sound = nullptr;

    void SetUp() override {
        installData(engine, defaultDataRoot());
        scenes.set(0, R"([{"name": "SoundManager", "components": [
              {"type": "SoundManager", "musicAd": "Music", "buttonAd": "Buttons"}],
            "children": [{"name": "Music", "components": [{"type": "AudioSource"}]},
                         {"name": "Buttons", "components": [{"type": "AudioSource"}]}]}])");
        load(0);
        sound = SoundManager::instance(engine).get();
        ASSERT_NE(sound, nullptr);
        // The lists are replaced after the scene has loaded, which is early enough because the
        // first track starts only after 1.6 s of frames.
        sound->mainmenumusicSounds = menu;
        sound->gameplaymusicSounds = gameplay;
    }
    void load(int buildIndex) { engine.scenes.loadScene(buildIndex); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // The music clips sounding now.
    std::vector<const AudioClip*> sounding(const AudioSource& s) const {
        // One source can play several voices at once. A voice without a clip is not sounding and
        // is left out.
        std::vector<const AudioClip*> out;
        for (auto& v : s.voices())
            if (v.clip) out.push_back(v.clip);
        return out;
    }
    const AudioClip* music() const {
        auto now = sounding(*sound->musicAd);
        // The check sits in the helper, so each test that asks for the music also verifies that
        // two tracks never overlap.
        EXPECT_LE(now.size(), 1u) << "one track at a time";
        return now.empty() ? nullptr : now[0];
    }
    double musicPosition() const {
        for (auto& v : sound->musicAd->voices())
            if (v.clip) return v.position;
        // Silence is reported as -1, below any position a playing track can have.
        return -1;
    }
    // Runs frames until the track sounding now gives way to the next (another clip, or the same one
    // started again); returns it. A track that ends in one frame's mix is followed in the next frame,
    // so at most one frame ends silent.
    const AudioClip* nextTrack(int maxFrames = 200) {
        const AudioClip* current = music();
        double position = musicPosition();
        int silent = 0;
        for (int i = 0; i < maxFrames; ++i) {
            frames(1);
            const AudioClip* now = music();
            silent = now ? 0 : silent + 1;
            EXPECT_LE(silent, 1) << "a gap of more than one frame between tracks";
            // A different clip is a change, and so is the same clip at an earlier position. The
            // second test is needed for a one-track list, where the pointer never changes.
            if (now && (now != current || musicPosition() < position)) return now;
            if (now) position = musicPosition();
        }
        // FAIL() returns without a value and cannot be used in a function that returns a pointer,
        // hence ADD_FAILURE and an explicit null.
        ADD_FAILURE() << "the track never changed";
        return nullptr;
    }
    int indexIn(const std::vector<std::shared_ptr<AudioClip>>& list, const AudioClip* c) const {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == c) return int(i);
        return -1;
    }
};

TEST_F(SoundManagerTest, SilentFor1point6SecondsThenARandomMenuTrackThenListOrderWrappingAround) {
    frames(79);  // 1.58 s
    EXPECT_EQ(music(), nullptr);
    EXPECT_TRUE(sound->backgroundmusics.empty());
    // Two more frames make 81 x 0.02 = 1.62 s, just past the 1.6 s of silence.
    frames(2);
    ASSERT_NE(music(), nullptr);
    const int first = indexIn(menu, music());
    ASSERT_GE(first, 0) << "a menu track";
    EXPECT_EQ(sound->currentmusic, first);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const AudioClip* next = nextTrack();
        // Starting from position 2, for example, the next four are 0, 1, 2, 0, so the wrap is
        // crossed whichever track came first.
        EXPECT_EQ(indexIn(menu, next), (first + k) % 3);
        EXPECT_EQ(sound->currentmusic, (first + k) % 3);
    }
}

TEST_F(SoundManagerTest, ALevelLoadLetsTheMenuTrackFinishThenGameplayPositionOneAndLevelToLevelKeepsIt) {
    // 85 frames are 1.7 s: the first track has begun and has about 0.4 s left, so the three frames
    // after the load cannot end it.
    frames(85);
    const AudioClip* menuTrack = music();
    ASSERT_NE(menuTrack, nullptr);
    load(2);
    EXPECT_EQ(sound->sceneIndex, 2);
    EXPECT_EQ(sound->currentmusic, 0);
    frames(3);
    EXPECT_EQ(music(), menuTrack) << "the menu track is not cut off";
    // The load set the position to 0, and the service moves on by one before it plays, so the new
    // list begins with its second track.
    EXPECT_EQ(nextTrack(), gameplay[1].get());
    EXPECT_EQ(sound->currentmusic, 1);

    // Level to level: the list, its position and the sounding track carry on.
    frames(5);
    const AudioClip* levelTrack = music();
    for (int level : {3, 4}) {
        SCOPED_TRACE(level);
        load(level);
        // The index stays at 2 in levels 3 and 4: it is updated only when the game passes between
        // menu scenes and levels.
        EXPECT_EQ(sound->sceneIndex, 2);
        EXPECT_EQ(sound->currentmusic, 1);
        EXPECT_EQ(music(), levelTrack);
    }
    EXPECT_EQ(nextTrack(), gameplay[2].get());
    EXPECT_EQ(nextTrack(), gameplay[0].get());

    // Back to a menu scene: the gameplay track ends, then menu position 1; menu to menu keeps it.
    levelTrack = music();
    load(1);
    EXPECT_EQ(sound->sceneIndex, 1);
    EXPECT_EQ(music(), levelTrack);
    EXPECT_EQ(nextTrack(), menu[1].get());
    load(0);
    EXPECT_EQ(sound->sceneIndex, 1);
    EXPECT_EQ(nextTrack(), menu[2].get());
}

TEST_F(SoundManagerTest, AOneTrackListRepeatsItAndAnEmptyListWaitsForOneWithTracks) {
    sound->mainmenumusicSounds.clear();
    sound->gameplaymusicSounds = {gameplay[0]};
    // 200 frames are 4 s, well past the opening silence, so only the empty list keeps the music
    // from starting.
    frames(200);
    EXPECT_EQ(music(), nullptr) << "an empty menu list plays nothing";
    load(2);
    frames(1);
    // The opening silence is already over, so a single frame after the load is enough for the
    // track to start.
    EXPECT_EQ(music(), gameplay[0].get()) << "music starts once a list with tracks is in use";
    EXPECT_EQ(sound->currentmusic, 0);
    // The returned clip is the same as before; nextTrack recognises the restart by the position
    // going back.
    EXPECT_EQ(nextTrack(), gameplay[0].get());
    EXPECT_EQ(sound->currentmusic, 0);
}

TEST_F(SoundManagerTest, ButtonSoundsArePickedUniformlyAndOverlapAndTheBuySoundPlaysOnTheButtonPlayer) {
    std::vector<std::shared_ptr<AudioClip>> clicks{tone(0.05f, 900), tone(0.05f, 1000), tone(0.05f, 1100)};
    sound->buttonsounds = clicks;
    sound->buysound = tone(0.3f, 1500);
    sound->PlayButtonSound();
    sound->PlayButtonSound();
    EXPECT_EQ(sounding(*sound->buttonAd).size(), 2u) << "two quick presses overlap";
    EXPECT_EQ(music(), nullptr);

    std::map<int, int> picks;
    for (int i = 0; i < 600; ++i) {
        // Stopping first leaves just the new click sounding, so it can be identified.
        sound->buttonAd->stop();
        sound->PlayButtonSound();
        auto now = sounding(*sound->buttonAd);
        ASSERT_EQ(now.size(), 1u);
        ++picks[indexIn(clicks, now[0])];
    }
    // A clip from outside the list would be counted under -1 and make a fourth entry.
    ASSERT_EQ(picks.size(), 3u);
    // 600 picks over three clips average 200 each with a standard deviation of about 11.5, so a
    // fair pick stays within 50 with room to spare.
    for (auto [index, n] : picks) EXPECT_NEAR(n, 200, 50) << index;

    sound->buttonAd->stop();
    sound->PlayBuySound();
    auto now = sounding(*sound->buttonAd);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0], sound->buysound.get());
    // With no clicks to choose from, the call must play nothing instead of picking from an empty
    // list.
    sound->buttonsounds.clear();
    sound->buttonAd->stop();
    sound->PlayButtonSound();
    EXPECT_TRUE(sounding(*sound->buttonAd).empty());
}

TEST_F(SoundManagerTest, ALaterCopyDestroysItselfAndTheFirstKeepsPlaying) {
    frames(85);
    const AudioClip* playing = music();
    ASSERT_NE(playing, nullptr);
    // This copy has no players, so the music would be lost if it took the place of the first.
    scenes.set(2, R"([{"name": "SoundManager", "components": [{"type": "SoundManager"}]}])");
    load(2);
    frames(1);
    EXPECT_EQ(SoundManager::soundManager(engine), sound);
    int named = 0;
    // The engine's list can still hold destroyed objects, so these are left out of the count.
    for (auto& go : engine.objects()) named += !go->destroyed() && go->name == "SoundManager";
    EXPECT_EQ(named, 1);
    EXPECT_EQ(music(), playing);
}

TEST(SoundManagerMusic, TheFirstTrackIsDrawnFromTheWholeList) {
    std::vector<std::shared_ptr<AudioClip>> menu{tone(0.5f, 200), tone(0.5f, 210), tone(0.5f, 220)};
    std::map<int, int> starts;
    // The seed is set before the service exists, so each run is repeatable and its opening pick
    // depends only on the seed.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Engine e;
        e.random.setSeed(seed);
        GameObject* go = e.createObject("SoundManager");
        auto* player = e.createObject("Music", go)->addComponent<AudioSource>();
        auto* s = go->addComponent<SoundManager>();
        s->musicAd = Ref<AudioSource>(player);
        s->mainmenumusicSounds = menu;
        // 1.7 s is past the silence but before the 0.5 s tone ends, so currentmusic still holds
        // the opening pick.
        for (int i = 0; i < 85; ++i) e.frame(kFrame);
        ASSERT_TRUE(player->isPlaying());
        ++starts[s->currentmusic];
    }
    EXPECT_EQ(starts.size(), 3u) << "every position starts some run";
    // 40 runs over three positions average about 13 each; 4 is a loose lower limit that a favoured
    // position would still break.
    for (auto [position, runs] : starts) EXPECT_GE(runs, 4) << position;
}

TEST(SoundManagerAccessor, AServiceMadeByItsAccessorWithoutPlayersOrListsRunsQuietly) {
    Engine engine;
    tbtest::ServiceScenes scenes{engine};
    SoundManager* s = SoundManager::soundManager(engine);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameObject().name, "SoundManager");
    EXPECT_EQ(SoundManager::soundManager(engine), s);
    for (int level : {2, 0, 3}) {
        engine.scenes.loadScene(level);
        // 100 frames are 2 s, longer than the opening silence, so the service gets to the point of
        // starting music with no player and no tracks.
        for (int i = 0; i < 100; ++i) engine.frame(kFrame);
    }
    s->PlayButtonSound();
    s->PlayBuySound();
    EXPECT_EQ(SoundManager::soundManager(engine), s);
    // Each load here passes between menu and level, so the index follows every one and ends at 3.
    EXPECT_EQ(s->sceneIndex, 3);
}

// The shipped service: its music and clicks are composed clips on the music and sfx mixers.
TEST(SoundManagerData, TheServiceTemplateHoldsMusicListsAndClicksOnTheirMixers) {
    // No frame is run: the test only inspects what the template loads.
    Engine engine;
    installData(engine, defaultDataRoot());
    GameObject* go = instantiate(engine, TemplateRef{"templates/services/sound_manager.json"}, vec3(0));
    auto* s = go->getComponent<SoundManager>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->musicAd.get(), nullptr);
    ASSERT_NE(s->buttonAd.get(), nullptr);
    auto& lib = dataLibrary(engine);
    EXPECT_EQ(s->musicAd->outputAudioMixerGroup, lib.record<AudioMixer>(engine, "records/mixers/music.json"));
    EXPECT_EQ(s->buttonAd->outputAudioMixerGroup, lib.record<AudioMixer>(engine, "records/mixers/sfx.json"));
    EXPECT_GE(s->mainmenumusicSounds.size(), 3u);
    EXPECT_GE(s->gameplaymusicSounds.size(), 3u);

    // Returns the largest absolute sample, read 8000 times per second over the whole clip.
    auto peak = [](const AudioClip& c) {
        float m = 0;
        for (double t = 0; t < c.length; t += 1.0 / 8000) m = std::max(m, std::abs(c.sample(t)));
        return m;
    };
    std::vector<std::shared_ptr<AudioClip>> tracks = s->mainmenumusicSounds;
    tracks.insert(tracks.end(), s->gameplaymusicSounds.begin(), s->gameplaymusicSounds.end());
    for (auto& track : tracks) {
        SCOPED_TRACE(track->key);
        // Music: several layered parts, pitched notes of more than one pitch, a good length.
        EXPECT_GE(track->parts.size(), 3u);
        EXPECT_GE(track->length, 12.0f);
        std::set<float> pitches;
        // Notes without a positive frequency have no pitch and are not counted; the set keeps
        // repeated pitches from counting twice.
        for (auto& n : track->notes())
            if (n.frequency > 0) pitches.insert(n.frequency);
        EXPECT_GE(pitches.size(), 8u);
        const float p = peak(*track);
        EXPECT_GT(p, 0.2f) << "audible";
        EXPECT_LT(p, 1.0f) << "does not clip";
    }
    ASSERT_GE(s->buttonsounds.size(), 2u);
    ASSERT_NE(s->buysound, nullptr);
    for (auto& click : s->buttonsounds) {
        SCOPED_TRACE(click->key);
        EXPECT_LT(click->length, 0.25f) << "a click is short";
        EXPECT_GT(peak(*click), 0.2f);
    }
    EXPECT_LT(s->buysound->length, 1.5f);
    EXPECT_GT(peak(*s->buysound), 0.1f);
}

}  // namespace
}  // namespace tb
