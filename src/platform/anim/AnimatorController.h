#pragma once
// An animation state machine as designers write it under data/animators/: parameters, clips with
// timed events and transform tracks, states, their transitions and the "any state" transitions.
// Loaded once per engine and shared by every Animator that names it (see AnimatorSystem).
//
//   {
//     "parameters": [{"name": "Attack", "type": "Trigger"}, {"name": "Speed", "type": "Float", "default":
//     0}], "clips": {
//       "Idle":  {"length": 1, "loop": true},
//       "Swing": {"length": 0.6,
//                 "events": [{"time": 0.25, "method": "Shoot"}, {"time": 0.5, "method": "SetDamage", "int":
//                 20}], "tracks": [{"path": "Blade", "position": [[0, 0, 0, 0], [0.3, 0, 0, 0.4]],
//                             "rotation": [[0, 0, 0, 0], [0.3, -60, 0, 0]]}]}
//     },
//     "defaultState": "Idle",
//     "states": [
//       {"name": "Idle", "clip": "Idle",
//        "transitions": [{"to": "Swing", "conditions": [{"parameter": "Attack", "mode": "If"}], "duration":
//        0.05}]},
//       {"name": "Swing", "clip": "Swing", "speed": 1, "transitions": [{"to": "Idle", "exitTime": 1}]}
//     ],
//     "anyState": [{"to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": -1}]}]
//   }
//
// The full format is described in docs/data.md ("Animators").
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "platform/geometry/ModelRef.h"

namespace tb {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameterDesc {
    std::string name;
    int hash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// Calls the method of that name on every component of the animator's object that has one.
struct AnimationEventDesc {
    float time = 0;  // seconds into the clip
    std::string method;
    std::any argument;  // empty, int, float, bool or std::string
    std::string path;   // JSON pointer of the event in its file, for load errors
};

// Keys of one child's local pose; rotations are read as Euler degrees, scales per axis.
struct TransformTrack {
    struct PositionKey {
        float time;
        vec3 value;
    };
    struct RotationKey {
        float time;
        quat value;
    };
    std::string path;  // child path from the animator's object; "." is the object itself
    std::vector<PositionKey> position;
    std::vector<RotationKey> rotation;
    std::vector<PositionKey> scale;  // local scale; interface elements grow and shrink about their pivot
};

struct Model;
struct ModelClip;

struct AnimationClipDesc {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    // A clip of a model file played on the visual-only joints of the SkinnedMeshRenderers under
    // the animator's object that draw that model ("model": "models/melee.glb", "modelClip": "Run"),
    // stretched to `length`. Both empty when the clip has none.
    ModelRef model;
    std::string modelClip;
    const Model* modelData = nullptr;  // in the engine's ModelLibrary
    const ModelClip* modelClipData = nullptr;
    std::vector<AnimationEventDesc> events;  // sorted by time
    std::vector<TransformTrack> tracks;
};

struct AnimatorCondition {
    int parameter = 0;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int to = 0;  // state index
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;               // normalized time of the source state
    float duration = 0;               // cross-fade in seconds; 0 switches at once
    bool canTransitionToSelf = true;  // only for "any state" transitions
};

struct AnimatorStateDesc {
    std::string name;
    int hash = 0;
    int clip = -1;    // index into clips; -1 for a state without a clip (one second long)
    float speed = 1;  // playback rate, 0 or more
    std::vector<AnimatorTransition> transitions;
};

class AnimatorController {
  public:
    std::string key;  // the file it was read from
    std::vector<AnimatorParameterDesc> parameters;
    std::vector<AnimationClipDesc> clips;
    std::vector<AnimatorStateDesc> states;
    std::vector<AnimatorTransition> anyState;
    int defaultState = 0;

    // Reads a controller; a DataError names `file` and the JSON path of what is wrong.
    static std::shared_ptr<AnimatorController> parse(Engine& engine, const json& j, const std::string& file);

    int findParameter(int hash) const;  // index or -1
    int findState(std::string_view name) const;
};

// The `controller` field of an Animator: the key of an animator file, loaded when it is read.
struct AnimatorControllerRef {
    std::string key;
    std::shared_ptr<const AnimatorController> controller;
};

template <>
struct FieldIO<AnimatorControllerRef> {
    static void read(AnimatorControllerRef& out, const json& v, ReadContext& ctx);
    static json write(const AnimatorControllerRef& r) { return r.controller ? json(r.key) : json(nullptr); }
};

}  // namespace tb

TB_ENUM(tb::AnimatorParameterType, {"Float", tb::AnimatorParameterType::Float},
        {"Int", tb::AnimatorParameterType::Int}, {"Bool", tb::AnimatorParameterType::Bool},
        {"Trigger", tb::AnimatorParameterType::Trigger})
TB_ENUM(tb::AnimatorConditionMode, {"If", tb::AnimatorConditionMode::If},
        {"IfNot", tb::AnimatorConditionMode::IfNot}, {"Greater", tb::AnimatorConditionMode::Greater},
        {"Less", tb::AnimatorConditionMode::Less}, {"Equals", tb::AnimatorConditionMode::Equals},
        {"NotEqual", tb::AnimatorConditionMode::NotEqual})
