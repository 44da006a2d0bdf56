/*
 * Drives a camera controller through real engine frames and checks the roll it takes from
 * strafing, the shake it makes from stress and the field-of-view transitions it hands out as
 * sequences. CameraLevel builds the small scene for most of the tests; they set inputs or request
 * a shake, step frames, then read DeltaRot, trauma, the camera's fieldOfView and the effect's
 * intensity. Transitions run on the scheduler of PlayerInputs, not on the controller, so a test
 * has to start them there. The last tests cover presets read from data and a controller loaded
 * without its playerInputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "camera/CameraController.h"
#include "input/AllocationCounter.h"
#include "input/PlayerInputs.h"
#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/ChromaticAberration.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/render/VolumeProfile.h"
#include "records/CameraShakePreset.h"

namespace tb {
namespace {

// WithoutEffect still makes a volume, with an empty profile, while NoVolume makes none at all.
// Both leave CameraLevel::effect null, so a test that reads the effect needs the default.
enum class Profile { WithEffect, WithoutEffect, NoVolume };

// A level in miniature: the player with its input state, its camera with the controller, and
// a post-processing volume whose profile may or may not hold the chromatic aberration.
struct CameraLevel {
    explicit CameraLevel(Profile kind = Profile::WithEffect, uint64_t seed = 7) {
        // Seeded before any object exists, so two levels that run the same steps draw the same
        // random numbers. shakeTrace depends on this.
        engine.random.setSeed(seed);
        if (kind != Profile::NoVolume) {
            auto profile = std::make_shared<VolumeProfile>();
            // A raw pointer into the profile, valid while the volume's shared_ptr keeps that
            // profile alive.
            if (kind == Profile::WithEffect) effect = &profile->add<ChromaticAberration>();
            engine.createObject("Volume")->addComponent<PostProcessVolume>()->profile = profile;
        }
        player = engine.createObject("Player");
        player->tag = "Player";
        inputs = player->addComponent<PlayerInputs>();
        GameObject* camObj = engine.createObject("Main Camera", player);
        camObj->tag = "MainCamera";
        camera = camObj->addComponent<Camera>();
        // The Camera has to be there first, because the controller takes it on creation, before
        // any frame has run. Its scene start waits for the first frame, which leaves time to set
        // playerInputs below.
        controller = camObj->addComponent<CameraController>();
        controller->playerInputs = inputs;
        preset = std::make_shared<CameraShakePreset>();
    }
    void frames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    // Runs a field-of-view transition on the player's scheduler, as the player does, to its end.
    int runToEnd(Sequence seq, float dt = 1 / 60.f) {
        // The services the input state reaches run sequences of their own for the whole run.
        const int others = engine.runningSequences();
        // Starting runs the sequence up to its first wait at once, so one that finishes there
        // never enters the loop and the result is 0 frames.
        inputs->startSequence(std::move(seq));
        int n = 0;
        // The end is seen only as the engine's count falling back to what it was before the start.
        // The cap of 10000 frames keeps a sequence that never ends from hanging the test.
        while (engine.runningSequences() > others && n < 10000) {
            engine.frame(dt);
            ++n;
        }
        return n;
    }

    // Owns the objects and components behind the raw pointers below, so a pointer must not be used
    // once a destroy of its target has taken effect.
    Engine engine;
    GameObject* player;
    PlayerInputs* inputs;
    Camera* camera;
    CameraController* controller;
    ChromaticAberration* effect = nullptr;
    std::shared_ptr<CameraShakePreset> preset;
};

// The camera is known as soon as the controller is added, but the profile and the effect only
// after a frame has run the scene start. That is why the transition tests step one frame before
// they start anything.
TEST(CameraController, PicksUpItsCameraAndTheLevelsEffectAtSceneStart) {
    CameraLevel level;
    EXPECT_EQ(level.controller->Maincamera.get(), level.camera);
    level.frames(1);
    EXPECT_EQ(level.controller->volumeProfile, GameManager::gameManager(level.engine)->volumeProfile);
    ASSERT_NE(level.controller->chromaticAberration, nullptr);
    EXPECT_EQ(level.controller->chromaticAberration.get(), level.effect);
    EXPECT_EQ(GameManager::gameManager(level.engine)->cameraController.get(), level.controller);
}

TEST(CameraController, WithoutShakePitchAndYawAreExactlyZero) {
    CameraLevel level;
    level.inputs->moveInput = {0.7f, 0.3f};
    // Checked with exact equality in each of 120 frames: pitch and yaw come from the shake alone,
    // so strafing must not leak even a rounding error into them.
    for (int i = 0; i < 120; ++i) {
        level.frames(1);
        ASSERT_EQ(level.controller->DeltaRot().x, 0.0f);
        ASSERT_EQ(level.controller->DeltaRot().y, 0.0f);
    }
    // The target is -2 * 0.7 = -1.4, and two seconds cover about 98% of the way, giving roughly
    // -1.38.
    EXPECT_LT(level.controller->DeltaRot().z, -1.0f);  // the roll is there

    // Once a shake has died out they are exactly 0 again.
    level.controller->InduceStress(1, level.preset);
    // At the default recovery of 1.5 per second a full shake lasts 40 frames. After 20 the trauma
    // is about 0.5 and still shakes; the 60 that follow take it well past zero, where it is
    // clamped.
    level.frames(20);
    EXPECT_NE(level.controller->DeltaRot().x, 0.0f);
    level.frames(60);
    EXPECT_EQ(level.controller->trauma, 0.0f);
    EXPECT_EQ(level.controller->DeltaRot().x, 0.0f);
    EXPECT_EQ(level.controller->DeltaRot().y, 0.0f);
}

TEST(CameraController, RollLeansIntoStrafesAtTwoPerSecond) {
    struct Case {
        float input;
        float target;
    };
    // The target roll is -2 times the sideways input, so strafing right gives a negative roll and
    // half input gives half the lean.
    for (Case c : {Case{1, -2}, Case{-1, 2}, Case{0.5f, -1}}) {
        SCOPED_TRACE(c.input);
        CameraLevel level;
        level.inputs->moveInput = {c.input, 0};
        level.frames(1);
        // One frame closes 2 * dt of the gap: for input 1 that is -2 * 2/60, about -0.067.
        EXPECT_NEAR(level.controller->DeltaRot().z, c.target * 2 / 60.f, 1e-5f);
        level.frames(59);
        // After one second at 60 frames per second: 1 - (1 - 2/60)^60, about 87% of the gap.
        float covered = 1 - std::pow(1 - 2 / 60.f, 60.f);
        EXPECT_NEAR(level.controller->DeltaRot().z, c.target * covered, 1e-3f);
        EXPECT_NEAR(covered, 0.87f, 0.01f);
        level.frames(600);
        EXPECT_NEAR(level.controller->DeltaRot().z, c.target, 1e-4f);
        // Letting go of the input sends the roll back to zero by the same smoothing, again over
        // ten seconds so that the remaining gap is far below the tolerance.
        level.inputs->moveInput = {0, 0};
        level.frames(600);
        EXPECT_NEAR(level.controller->DeltaRot().z, 0.0f, 1e-4f);
    }
}

// Records the rotation of each frame after a shake request in a fresh level. Each call repeats the
// same seed and the same frames, so two traces can differ only through the stress, and exact
// comparison is valid.
std::vector<vec3> shakeTrace(float stress, int frames) {
    CameraLevel level;
    level.frames(1);
    level.controller->InduceStress(stress, level.preset);
    std::vector<vec3> out;
    for (int i = 0; i < frames; ++i) {
        level.frames(1);
        out.push_back(level.controller->DeltaRot());
    }
    return out;
}

TEST(CameraController, StressIsClampedToZeroToOne) {
    // Stress 3 shakes exactly as stress 1 does (same seed, same noise row).
    EXPECT_EQ(shakeTrace(3, 50), shakeTrace(1, 50));
    EXPECT_NE(shakeTrace(0.5f, 50), shakeTrace(1, 50));

    CameraLevel level;
    level.frames(1);
    // The public trauma shows the clamp directly, while the traces above show that it holds for
    // the visible shake as well.
    level.controller->InduceStress(3, level.preset);
    EXPECT_EQ(level.controller->trauma, 1.0f);
    level.frames(10);
    EXPECT_NE(level.controller->DeltaRot().x, 0.0f);

    // -1 stops the shake at once, though it takes the new preset and a new noise row.
    auto other = std::make_shared<CameraShakePreset>();
    other->maximumAngularShake = {4, 5, 6};
    other->recoverySpeed = 3;
    float seedBefore = level.controller->seed;
    // A negative request clamps to 0, yet the rest of the request still applies. The old shake
    // must be visibly running beforehand, or the zero rotation checked below would prove nothing.
    level.controller->InduceStress(-1, other);
    EXPECT_EQ(level.controller->trauma, 0.0f);
    EXPECT_NE(level.controller->seed, seedBefore);
    EXPECT_EQ(level.controller->maxAngularShake, vec3(4, 5, 6));
    EXPECT_EQ(level.controller->recoverySpeed, 3.0f);
    level.frames(1);
    EXPECT_EQ(level.controller->DeltaRot().x, 0.0f);
    EXPECT_EQ(level.controller->DeltaRot().y, 0.0f);
}

TEST(CameraController, ShakeFollowsThePresetAndDecaysLinearly) {
    CameraLevel level;
    // Each axis gets its own amplitude and frequency, so mixing up two axes or leaving a default
    // in place changes an expected value.
    level.preset->maximumAngularShake = {3, 2, 1};
    level.preset->maximunAngularFrequency = {10, 20, 30};
    level.preset->traumaExponent = 3;
    level.preset->recoverySpeed = 1.5f;
    level.frames(1);
    level.controller->InduceStress(1, level.preset);
    EXPECT_EQ(level.controller->maxAngularFrequency, vec3(10, 20, 30));
    EXPECT_EQ(level.controller->traumaExponent, 3.0f);
    float seed = level.controller->seed;
    EXPECT_GE(seed, 0.0f);
    EXPECT_LE(seed, 1.0f);

    level.frames(1);
    // The first frame uses the full trauma: pitch and yaw read rows seed and seed + 1.
    float t = float(level.engine.time.time);
    vec3 d = level.controller->DeltaRot();
    EXPECT_FLOAT_EQ(d.x, 3 * (2 * perlinNoise(seed, t * 10) - 1));
    EXPECT_FLOAT_EQ(d.y, 2 * (2 * perlinNoise(seed + 1, t * 20) - 1));
    EXPECT_NEAR(level.controller->trauma, 1 - 1.5f / 60, 1e-5f);
    EXPECT_FLOAT_EQ(d.z, 1 * (2 * perlinNoise(seed + 2, t * 30) - 1));  // no input: roll is shake only

    // The roll smooths from the whole previous roll, last frame's shake included.
    level.frames(1);
    t = float(level.engine.time.time);
    // shakevalue is the trauma raised to the exponent, taken before the frame's decay: here (1 -
    // 0.025)^3, about 0.927. Roll amplitude is 1, so no further factor is needed.
    float shake = level.controller->shakevalue * (2 * perlinNoise(seed + 2, t * 30) - 1);
    EXPECT_FLOAT_EQ(level.controller->DeltaRot().z, d.z * (1 - 2 / 60.f) + shake);

    // With the two frames above this makes 30 since the request: 1 - 1.5 * 0.5 = 0.25.
    level.frames(28);  // 0.5 s of decay in all
    EXPECT_NEAR(level.controller->trauma, 0.25f, 1e-4f);
    // The next frame shakes with the trauma left by the one before, 0.25^3 = 0.0156, and only then
    // lowers it.
    level.frames(1);
    EXPECT_NEAR(level.controller->shakevalue, std::pow(0.25f, 3.0f), 1e-4f);
    // 41 frames in all, one more than the 40 that use up a trauma of 1, so the exact zero comes
    // from the clamp and not from rounding.
    level.frames(10);  // 2/3 s after the request
    EXPECT_EQ(level.controller->trauma, 0.0f);

    // A weaker request during a strong shake lowers it at once.
    level.controller->InduceStress(1, level.preset);
    level.frames(2);
    // A request replaces the trauma; it neither adds to it nor keeps the larger value. The next
    // frame then shakes with 0.2^3 = 0.008.
    level.controller->InduceStress(0.2f, level.preset);
    EXPECT_EQ(level.controller->trauma, 0.2f);
    level.frames(1);
    EXPECT_NEAR(level.controller->shakevalue, 0.008f, 1e-6f);
}

TEST(CameraController, PauseHoldsShakeRollAndTransitions) {
    CameraLevel level;
    level.inputs->moveInput = {1, 0};
    level.frames(1);
    level.controller->InduceStress(1, level.preset);
    // Puts roll, shake and transition in motion together. Ten frames later the trauma is still
    // about 0.75, so a pause that fails to hold one of them shows up.
    level.inputs->startSequence(level.controller->SetGrapplingFov());
    level.frames(10);
    vec3 rot = level.controller->DeltaRot();
    float trauma = level.controller->trauma, fov = level.camera->fieldOfView;
    float intensity = level.effect->intensity;
    level.engine.time.timeScale = 0;
    level.frames(30);
    // Exact equality covers the first paused frame too: working out the shake again from the
    // trauma already lowered by the last running frame would move the rotation.
    EXPECT_EQ(level.controller->DeltaRot(), rot);
    EXPECT_EQ(level.controller->trauma, trauma);
    EXPECT_EQ(level.camera->fieldOfView, fov);
    EXPECT_EQ(level.effect->intensity, intensity);
    level.engine.time.timeScale = 1;
    level.frames(1);
    EXPECT_GT(level.camera->fieldOfView, fov);
    EXPECT_LT(level.controller->trauma, trauma);
}

TEST(CameraController, GrapplingFovEndsJustShortAndNormalFovEndsExactly) {
    CameraLevel level;
    level.frames(1);
    level.runToEnd(level.controller->SetGrapplingFov());
    // The view goes from 60 to 100 and stops at about 0.9933 of the way: 60 + 40 * 0.9933 = 99.73.
    // The effect's intensity ends at that same fraction, whereas the way back writes its end
    // values outright.
    EXPECT_NEAR(level.camera->fieldOfView, 99.73f, 0.005f);
    EXPECT_LT(level.camera->fieldOfView, 100.0f);
    EXPECT_NEAR(level.effect->intensity, 0.9933f, 1e-3f);
    EXPECT_LT(level.effect->intensity, 1.0f);

    level.runToEnd(level.controller->SetNormalFov());
    EXPECT_EQ(level.camera->fieldOfView, 60.0f);
    EXPECT_EQ(level.effect->intensity, 0.0f);
}

TEST(CameraController, TransitionsStartFromTheirOwnEndValues) {
    CameraLevel level;
    level.frames(1);
    // Cut short, as the player does when a new transition starts or a hit lands.
    level.inputs->startSequence(level.controller->SetGrapplingFov());
    level.frames(20);
    level.inputs->stopAllSequences();
    float held = level.camera->fieldOfView;
    level.frames(5);
    EXPECT_EQ(level.camera->fieldOfView, held);
    EXPECT_GT(held, 70.0f);
    EXPECT_LT(held, 80.0f);

    // The view is held between 70 and 80 here, but the way back does not start from it: its first
    // write is 99.6, counted from 100. The grappling transition likewise starts again from 60,
    // with 60.4.
    level.inputs->startSequence(level.controller->SetNormalFov());
    EXPECT_FLOAT_EQ(level.camera->fieldOfView, 100 - 40 * 0.01f);  // its first write, at once
    EXPECT_FLOAT_EQ(level.effect->intensity, 0.99f);
    level.inputs->stopAllSequences();
    level.inputs->startSequence(level.controller->SetGrapplingFov());
    EXPECT_FLOAT_EQ(level.camera->fieldOfView, 60 + 40 * 0.01f);
}

TEST(CameraController, VeryShortTransitionsWriteNothingOrOnlyTheEndValues) {
    CameraLevel level;
    level.frames(1);
    level.camera->fieldOfView = 75;
    level.effect->setIntensity(0.5f);
    // Shorter than one frame of 1/60 s. The values set above match neither end of a transition, so
    // a stray write would be noticed.
    level.controller->changegrapplingfovTime = 0.01f;
    level.controller->changenormalfovTime = 0;
    EXPECT_EQ(level.runToEnd(level.controller->SetGrapplingFov()), 0);  // writes nothing
    EXPECT_EQ(level.camera->fieldOfView, 75.0f);
    EXPECT_EQ(level.effect->intensity, 0.5f);
    EXPECT_EQ(level.runToEnd(level.controller->SetNormalFov()), 0);  // straight to the end values
    EXPECT_EQ(level.camera->fieldOfView, 60.0f);
    EXPECT_EQ(level.effect->intensity, 0.0f);
}

TEST(CameraController, ProfileWithoutTheEffectOnlyChangesTheView) {
    // Having a profile without the effect and having no profile must look the same to the
    // controller: a null chromaticAberration, with the view still reaching its usual values.
    for (Profile kind : {Profile::WithoutEffect, Profile::NoVolume}) {
        SCOPED_TRACE(int(kind));
        CameraLevel level(kind);
        level.frames(1);
        EXPECT_EQ(level.controller->chromaticAberration, nullptr);
        level.runToEnd(level.controller->SetGrapplingFov());
        EXPECT_NEAR(level.camera->fieldOfView, 99.73f, 0.005f);
        level.runToEnd(level.controller->SetNormalFov());
        EXPECT_EQ(level.camera->fieldOfView, 60.0f);
    }
}

TEST(CameraController, DestroyedControllerEndsItsTransitionOnThePlayersScheduler) {
    CameraLevel level;
    level.frames(1);
    const int others = level.engine.runningSequences();
    level.inputs->startSequence(level.controller->SetGrapplingFov());
    level.frames(3);
    // The player and its scheduler live on, so the sequence has to end by itself once its
    // controller is gone. Otherwise the count would stay one above the number taken before the
    // start.
    level.engine.destroy(level.controller);
    level.frames(2);
    EXPECT_EQ(level.engine.runningSequences(), others);
}

TEST(CameraController, ShakingRollingAndTransitionsAllocateNothingPerFrame) {
    CameraLevel level;
    level.inputs->moveInput = {1, 0};
    level.frames(2);
    level.inputs->startSequence(level.controller->SetGrapplingFov());  // its frame is made here, once
    // Counting begins after the sequence has been created but before the stress request, so
    // InduceStress must not allocate either. It stops before the checks, which keeps their own
    // work out of the count.
    tbtest::AllocationCount count;
    level.controller->InduceStress(1, level.preset);
    level.frames(120);
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_NE(level.controller->DeltaRot().z, 0.0f);
}

TEST(CameraController, DeltaRotIsDumpedButCannotBeWrittenByData) {
    struct NoReferences : ReadContext {
        using ReadContext::ReadContext;
        void resolveObject(const std::string&, std::function<void(GameObject*)>) override { fail("none"); }
    };
    CameraLevel level;
    level.inputs->moveInput = {1, 0};
    level.frames(30);
    const FieldDesc* f = Registry::get().typeOf(*level.controller)->field("DeltaRot");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->write(static_cast<const EngineObject*>(level.controller)),
              FieldIO<vec3>::write(level.controller->DeltaRot()));
    NoReferences ctx(level.engine, "scenario.json");
    vec3 before = level.controller->DeltaRot();
    // The array has three numbers, as a vec3 needs, so the refusal concerns the field and not the
    // shape of the data. The value must also be unchanged after the throw.
    EXPECT_THROW(f->read(static_cast<EngineObject*>(level.controller), json::array({1, 2, 3}), ctx),
                 DataError);
    EXPECT_EQ(level.controller->DeltaRot(), before);
}

TEST(CameraShakePreset, DefaultsAndTheGamesPresetsLoad) {
    CameraShakePreset fresh;
    EXPECT_EQ(fresh.maximumAngularShake, vec3(1));
    EXPECT_EQ(fresh.maximunAngularFrequency, vec3(25));
    EXPECT_EQ(fresh.traumaExponent, 2.0f);
    EXPECT_EQ(fresh.recoverySpeed, 1.5f);

    Engine engine;
    dataLibrary(engine).root = defaultDataRoot();
    for (const char* key : {"records/shakes/landing.json", "records/shakes/attack.json",
                            "records/shakes/explosion.json", "records/shakes/enemy_death.json"}) {
        SCOPED_TRACE(key);
        auto p = dataLibrary(engine).record<CameraShakePreset>(engine, key);
        ASSERT_NE(p, nullptr);
        // Trauma falls by this much per second, so a preset with 0 would shake forever.
        EXPECT_GT(p->recoverySpeed, 0.0f);
        EXPECT_EQ(p, dataLibrary(engine).record<CameraShakePreset>(engine, key));  // shared
    }
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// The roll reads the player's inputs: a camera loaded without them is a load error, not a camera
// that silently never rolls.
TEST(CameraControllerData, LoadingOneWithoutItsPlayerInputsNamesTheFileAndTheField) {
    Engine engine;
    installData(engine, defaultDataRoot());
    const json eye =
        json::parse(R"({"name": "Eye", "components": [{"type": "Camera"}, {"type": "CameraController"}]})");
    try {
        instantiateJson(engine, eye, "levels/eye.json");
        // Without this a load that raises no error would pass the test silently.
        FAIL() << "loaded without its playerInputs";
    } catch (const DataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("levels/eye.json"), std::string::npos) << what;
        // Index 1 is the CameraController, the second entry of the components array above.
        EXPECT_NE(what.find("/components/1/playerInputs"), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace tb
