// The enemies' skinned bodies: every template's model has the bones its hit zones and ragdoll
// bodies are named after, each at that body part's place, and every model clip its animator plays;
// the clips bend the visual-only joints and never move a node with a collider; a dead enemy's pose
// settles back to rest without a snap; and the GL backend draws the body where it stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "enemies/EnemyFixture.h"
#include "platform/anim/AnimatorController.h"
#include "platform/data/DataError.h"
#include "platform/geometry/Model.h"
#include "platform/render/Camera.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Light.h"
#include "platform/render/Offscreen.h"
#include "platform/render/RenderSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Skinning.h"

namespace tbtest {
namespace {

namespace fs = std::filesystem;
using tb::vec3;

tb::json readJson(const fs::path& p) {
    std::ifstream in(p);
    return tb::json::parse(in);
}

const tb::json* componentOf(const tb::json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (auto& c : object["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

float degreesBetween(tb::quat a, tb::quat b) {
    return glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

const char* const kEnemies[] = {"enemy_melee", "enemy_gunner"};

TEST(EnemySkinData, EveryModelHasTheBonesItsHitZonesAndRagdollNameAtTheirPlacesAndTheClipsItsAnimatorPlays) {
    const fs::path root = tb::defaultDataRoot();
    for (const char* name : kEnemies) {
        SCOPED_TRACE(name);
        const tb::json t = readJson(root / "templates" / (std::string(name) + ".json"));
        const tb::json* skin = componentOf(t, "SkinnedMeshRenderer");
        ASSERT_NE(skin, nullptr);
        const std::string key = (*skin)["model"];
        const tb::Model model = tb::loadModel((root / key).string(), key);
        const tb::ModelNode* body = model.node(skin->value("node", ""));
        ASSERT_NE(body, nullptr) << model.nodeNames();
        ASSERT_TRUE(body->mesh->skinned());
        EXPECT_LE(model.skeleton.joints.size(), size_t(tb::kMaxSkinJoints));
        // The ragdoll's bodies and the hit zones.
        std::map<std::string, const tb::json*> parts;
        for (auto& child : t["children"])
            if (componentOf(child, "BodyPart")) parts[child["name"]] = &child;
        const tb::json* ai = componentOf(t, "EnemyAI");
        ASSERT_NE(ai, nullptr);
        for (auto& r : (*ai)["rigidbodies"]) {
            const std::string part = r;
            ASSERT_TRUE(parts.count(part)) << part << " is a ragdoll body without a hit zone";
        }
        ASSERT_GE(parts.size(), 6u);
        for (auto& [part, object] : parts) {
            SCOPED_TRACE(part);
            const int j = model.skeleton.joint(part);
            ASSERT_GE(j, 0) << "no bone; the bones: " << ::testing::PrintToString(model.skeleton.joints);
            // The bone's bind frame is the body part's frame: at its position, unturned.
            const glm::mat4 bind = glm::inverse(model.skeleton.inverseBind[size_t(j)]);
            const tb::json& p = (*object)["position"];
            EXPECT_NEAR(glm::distance(vec3(bind[3]), vec3(p[0], p[1], p[2])), 0, 1e-3f);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(glm::distance(vec3(bind[c]), vec3(c == 0, c == 1, c == 2)), 0, 1e-3f);
        }
        // The animator's model clips.
        const tb::json* animator = componentOf(t, "Animator");
        ASSERT_NE(animator, nullptr);
        const tb::json graph = readJson(root / std::string((*animator)["controller"]));
        int modelClips = 0;
        for (auto& [clip, c] : graph["clips"].items()) {
            if (!c.contains("modelClip")) continue;
            ++modelClips;
            EXPECT_EQ(c["model"], key) << clip;
            EXPECT_NE(model.clip(c["modelClip"]), nullptr) << clip << "; the model's clips: " << model.clipNames();
        }
        EXPECT_GE(modelClips, 4);
    }
}

// An animator's model clip that its model file lacks fails the load, naming the animator file, the
// model and the clip, and listing the clips there are; half a model clip fails too.
class AnimatorModelClip : public PlayerFixture {};

TEST_F(AnimatorModelClip, MissingFromItsModelIsALoadErrorNamingTheFileTheModelAndTheClip) {
    auto parse = [&](const char* clip) {
        const tb::json graph = tb::json::parse(std::string(R"({"clips": {"Run": )") + clip +
                                               R"(}, "states": [{"name": "Run", "clip": "Run"}]})");
        try {
            tb::AnimatorController::parse(engine, graph, "animators/test.json");
        } catch (const tb::DataError& e) {
            return std::string(e.what());
        }
        return std::string("loaded");
    };
    EXPECT_EQ(parse(R"({"model": "models/melee.glb", "modelClip": "Run", "length": 0.7, "loop": true})"), "loaded");
    const std::string missing = parse(R"({"model": "models/melee.glb", "modelClip": "Runn", "length": 0.7})");
    for (const char* part : {"animators/test.json", "/clips/Run/modelClip", "models/melee.glb", "\"Runn\"",
                             "Chop, Hit, Idle, Jump, Run, Slash"})
        EXPECT_NE(missing.find(part), std::string::npos) << part << " in: " << missing;
    const std::string half = parse(R"({"modelClip": "Run", "length": 0.7})");
    EXPECT_NE(half.find("needs both"), std::string::npos) << half;
    const std::string noFile = parse(R"({"model": "models/nothing.glb", "modelClip": "Run", "length": 0.7})");
    EXPECT_NE(noFile.find("no model file \"models/nothing.glb\""), std::string::npos) << noFile;
}

class EnemySkin : public EnemyFixture {
  protected:
    tb::SkinnedMeshRenderer& skin() { return *enemy->gameObject().getComponent<tb::SkinnedMeshRenderer>(); }
    int joint(const char* name) { return skin().model()->skeleton.joint(name); }
};

struct Pose {
    vec3 position, scale;
    tb::quat rotation;
    bool operator==(const Pose&) const = default;
};

// Over a chase the run clip bends the knees and swings the arms, while every node with a collider
// or rigidbody keeps the pose the game gave it, to the bit.
TEST_F(EnemySkin, ClipsBendTheVisualJointsAndNeverMoveANodeWithACollider) {
    loadLevel({0, 1.05f, 14}, "enemy_melee");
    tb::SkinnedMeshRenderer& s = skin();
    ASSERT_NE(s.model(), nullptr);
    std::vector<tb::GameObject*> physical;
    std::function<void(tb::GameObject&)> collect = [&](tb::GameObject& go) {
        if (go.getComponent<tb::Collider>() || go.getComponent<tb::Rigidbody>()) physical.push_back(&go);
        for (tb::GameObject* c : go.transform().children()) collect(*c);
    };
    for (tb::GameObject* c : enemy->gameObject().transform().children()) collect(*c);
    ASSERT_GE(physical.size(), 7u);  // six body parts and the blade
    auto poseOf = [](tb::GameObject* go) {
        const tb::Transform& t = go->transform();
        return Pose{t.localPosition(), t.localScale(), t.localRotation()};
    };
    std::vector<Pose> before;
    for (auto* go : physical) before.push_back(poseOf(go));
    const int shin = joint("LeftShin"), upLeg = joint("LeftUpLeg"), arm = joint("LeftUpperArm");
    ASSERT_GE(shin, 0);
    s.refreshJoints();
    EXPECT_TRUE(s.isVisualJoint(shin));
    for (const char* name : {"Chest", "Head", "LeftArm", "RightArm", "LeftLeg", "RightLeg"}) {
        EXPECT_FALSE(s.isVisualJoint(joint(name))) << name;
        EXPECT_EQ(s.jointObject(joint(name)), &part(name));
    }
    float shinMin = 1e9f, shinMax = -1e9f, legSwing = 0, armSwing = 0;
    const tb::quat legRest = s.model()->skeleton.restRotation[size_t(upLeg)];
    const tb::quat armRest = s.model()->skeleton.restRotation[size_t(arm)];
    bool ran = false;
    for (int i = 0; i < 150; ++i) {
        frames(1);
        ran = ran || enemy->ani->currentStateName() == "Run";
        const float bend = degreesBetween(s.jointLocalRotation(shin), s.model()->skeleton.restRotation[size_t(shin)]);
        shinMin = std::min(shinMin, bend);
        shinMax = std::max(shinMax, bend);
        legSwing = std::max(legSwing, degreesBetween(s.jointLocalRotation(upLeg), legRest));
        armSwing = std::max(armSwing, degreesBetween(s.jointLocalRotation(arm), armRest));
        for (size_t k = 0; k < physical.size(); ++k) {
            if (physical[k]->name == "Blade") continue;  // the swing's JSON track turns it, as before
            ASSERT_TRUE(poseOf(physical[k]) == before[k]) << physical[k]->path() << " moved at frame " << i;
        }
    }
    EXPECT_TRUE(ran);
    EXPECT_GT(shinMax - shinMin, 30) << "the knee bends and straightens through a stride";
    EXPECT_GT(legSwing, 20);
    EXPECT_GT(armSwing, 15);
    // The palette puts a vertex on the shin where the shin joint carries it.
    s.updatePalette();
    const glm::mat4 shinWorld = s.jointWorld()[size_t(shin)];
    const glm::mat4 shinBind = glm::inverse(s.model()->skeleton.inverseBind[size_t(shin)]);
    const vec3 bindPoint = vec3(shinBind[3]) + vec3(0, -0.2f, 0);
    const vec3 moved = tb::skinPosition(s.palette().data(), {uint16_t(shin), 0, 0, 0}, {1, 0, 0, 0}, bindPoint);
    EXPECT_LT(glm::distance(moved, vec3(shinWorld * glm::vec4(0, -0.2f, 0, 1))), 1e-4f);
}

// At death the animator stops: the visual joints ease back to their rest pose over a fraction of
// a second, a few degrees a frame, so the body settles on the ragdoll's parts without a snap.
TEST_F(EnemySkin, ADeadEnemysPoseEasesBackToRestWithoutASnap) {
    loadLevel({0, 1.05f, 14}, "enemy_melee");
    frames(40);
    tb::SkinnedMeshRenderer& s = skin();
    const int shin = joint("LeftShin");
    const tb::quat rest = s.model()->skeleton.restRotation[size_t(shin)];
    // Mid-stride somewhere: far from rest.
    for (int i = 0; i < 60 && degreesBetween(s.jointLocalRotation(shin), rest) < 30; ++i) frames(1);
    ASSERT_GT(degreesBetween(s.jointLocalRotation(shin), rest), 30);
    zone("Chest").TakeDamage(1000, {0, 1.2f, 0}, vec3(0));
    ASSERT_TRUE(enemy->died);
    tb::quat last = s.jointLocalRotation(shin);
    for (int i = 0; i < 60; ++i) {
        frames(1);
        const tb::quat now = s.jointLocalRotation(shin);
        EXPECT_LT(degreesBetween(now, last), 10) << "frame " << i << " after death";
        last = now;
    }
    EXPECT_LT(degreesBetween(last, rest), 1);
}

// The body drawn through the GL backend, with desktop OpenGL or OpenGL ES 3.0 (the browser's
// dialect), covers the screen where the enemy stands, and nothing of it is left when the skinned
// renderer is off. TB_SKIN_SHOTS=DIR keeps the pictures (desktop GL), with a run and a death.
class EnemySkinDrawn : public EnemySkin, public ::testing::WithParamInterface<bool> {};

TEST_P(EnemySkinDrawn, TheGlBackendDrawsTheSkinnedBodyWhereItStands) {
    constexpr int kW = 320, kH = 480;
    const bool gles = GetParam();
    std::string error;
    auto context = tb::OffscreenContext::create(kW, kH, &error, gles);
    if (!context) GTEST_SKIP() << "no EGL device for offscreen GL: " << error;
    context->makeCurrent();
    engine.screenWidth = kW;
    engine.screenHeight = kH;
    auto gl = std::make_unique<tb::GlBackend>();
    gl->setOutput(context->framebuffer());
    tb::GlBackend* backend = gl.get();
    engine.system<tb::RenderSystem>().setBackend(std::move(gl));
    // The backend goes before its context, however the test ends.
    struct Release {
        tb::Engine& engine;
        ~Release() { engine.system<tb::RenderSystem>().setBackend(nullptr); }
    } release{engine};
    const char* keep = gles ? nullptr : std::getenv("TB_SKIN_SHOTS");
    EXPECT_EQ(backend->isEs(), gles);
    for (const char* kind : {"enemy_melee", "enemy_gunner"}) {
        SCOPED_TRACE(kind);
        // The player far out of the enemy's sight and put away, so the enemy stands idle where it was
        // placed and no interface covers it.
        loadLevel({0, 1.05f, 60}, kind);
        player->gameObject().setActive(false);
        // A camera of the test's own, 3.2 m in front of the enemy at chest height, looking at it.
        for (auto& go : engine.objects())
            for (tb::Camera* c : go->getComponentsInChildren<tb::Camera>(true)) c->setEnabled(false);
        tb::GameObject* cam = engine.createObject("TestCamera");
        cam->tag = "MainCamera";
        auto* camera = cam->addComponent<tb::Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
        camera->fieldOfView = 60;
        cam->transform().setPosition({1.2f, 1.2f, 2.6f});
        cam->transform().setEulerAngles({0, 180 + 25, 0});
        // A sun from behind the camera, so the body's front is lit.
        tb::GameObject* sun = engine.createObject("TestSun");
        sun->addComponent<tb::Light>();
        sun->transform().setEulerAngles({40, 180 + 30, 0});
        for (int i = 0; i < 90; ++i) {
            // For the pictures only: an attack, to look at its wind-up and blow.
            if (keep && i == 20) enemy->ani->setTrigger(tb::Animator::stringToHash("Attack"));
            frames(1);
            if (keep && (i % 15 == 14 || (i > 20 && i < 60 && i % 4 == 0))) {
                const auto px = backend->readPixels(kW, kH);
                tb::writePng(std::string(keep) + "/" + kind + "_" + std::to_string(i) + ".png", px, kW, kH);
            }
        }
        ASSERT_FALSE(engine.system<tb::RenderSystem>().frame().skinned.empty());
        auto covered = [&] {
            const auto px = backend->readPixels(kW, kH);
            // The enemy's chest seen from the camera, and a column beside it.
            tb::RenderSystem& rs = engine.system<tb::RenderSystem>();
            const glm::vec4 clip = rs.frame().projection * rs.frame().view * glm::vec4(part("Chest").transform().position(), 1);
            const int x = int((clip.x / clip.w * 0.5f + 0.5f) * kW), y = int((clip.y / clip.w * 0.5f + 0.5f) * kH);
            int n = 0;
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    const size_t at = (size_t(std::clamp(y + dy, 0, kH - 1)) * kW + size_t(std::clamp(x + dx, 0, kW - 1))) * 4;
                    n += px[at] + px[at + 1] + px[at + 2] > 30;
                }
            return n;
        };
        EXPECT_GT(covered(), 150) << "of 169 pixels round the chest";
        skin().setEnabled(false);
        frames(1);
        EXPECT_LT(covered(), 20) << "the body was what covered them";
        skin().setEnabled(true);
    }
    if (!keep) return;
    // For the pictures only: a melee fighter running across the view, then killed mid-stride.
    loadLevel({0, 1.05f, 14}, "enemy_melee");
    for (auto& go : engine.objects())
        for (tb::Camera* c : go->getComponentsInChildren<tb::Camera>(true)) c->setEnabled(false);
    tb::GameObject* cam = engine.createObject("TestCamera");
    cam->tag = "MainCamera";
    cam->addComponent<tb::Camera>()->backgroundColor = {0.1f, 0.1f, 0.15f, 1};
    if (tb::GameObject* canvas = engine.findByPath("Player/Canvas")) canvas->setActive(false);
    cam->transform().setPosition({-4.5f, 1.3f, 7});
    cam->transform().setEulerAngles({0, 90, 0});
    tb::GameObject* sun = engine.createObject("TestSun");
    sun->addComponent<tb::Light>();
    sun->transform().setEulerAngles({40, 60, 0});
    for (int i = 0; i < 140; ++i) {
        if (i == 75) zone("Chest").TakeDamage(1000, part("Chest").transform().position(), vec3(0));
        frames(1);
        if (i % 4 == 0 && i >= 40)
            tb::writePng(std::string(keep) + "/run_" + std::to_string(1000 + i) + ".png", backend->readPixels(kW, kH),
                         kW, kH);
    }
}

INSTANTIATE_TEST_SUITE_P(BothApis, EnemySkinDrawn, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "GlEs" : "DesktopGl"); });

}  // namespace
}  // namespace tbtest
