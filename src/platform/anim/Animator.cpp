/*
 * Plays a controller's state machine on an object. One update advances the current state and,
 * during a transition, the next one; it then picks a new transition, writes the pose, sends the
 * clip events that fell due and ends with the inverse-kinematics pass. Parameter values and
 * resolved track targets are stored by the controller's own indices, so setController rebuilds
 * them together, and bindIfChanged must run before they are used. Event handlers can destroy or
 * disable the animator or swap its controller, which is why update checks its state again after
 * calling out.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/geometry/Model.h"
#include "platform/anim/SkeletonPose.h"

namespace tb {

namespace {

// A clip that spans this many passes in one update is skipped ahead instead of replayed pass by pass.
constexpr int kMaxPassesPerUpdate = 64;

// The state name getters return references, so their empty answer needs an object that outlives
// the call.
const std::string kNoState;

// Needs at least one key, in time order; applyTracks skips empty lists for that reason. Times
// outside the keys hold the first or last value. Between keys at 0 and 2 s, a time of 0.5 s mixes
// with a factor of 0.25.
template <class Key, class Mix>
auto sampleKeys(const std::vector<Key>& keys, float t, Mix mix) {
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            return mix(keys[i - 1].value, keys[i].value, span > 0 ? (t - keys[i - 1].time) / span : 1.0f);
        }
    return keys.back().value;
}

// Every clip event must reach a component of the animator's object, and every component there
// with a method of the event's name must take the event's value: a misspelt method or a value
// of the wrong type would otherwise do nothing, silently.
void checkEventReceivers(const Animator& a, ReadContext& ctx) {
    const AnimatorController* c = a.controller.controller.get();
    if (!c) return;
    const GameObject& go = a.gameObject();
    // The error is raised at the event's place in the controller's data. This adds which animator
    // it failed for, since the same controller may be fine on another object.
    auto where = [&] { return " (the Animator at " + ctx.file + ": " + ctx.path + ")"; };
    for (auto& clip : c->clips)
        for (auto& ev : clip.events) {
            bool reached = false;
            for (auto& comp : go.components()) {
                if (comp->destroyed()) continue;
                const TypeDesc* type = Registry::get().typeOf(*comp);
                const MethodDesc* m = type ? type->method(ev.method) : nullptr;
                if (!m) continue;
                if (std::string why = m->argumentProblem(&ev.argument); !why.empty())
                    throw DataError(c->key, ev.path + "/method", type->name + "." + why + where());
                reached = true;
            }
            if (!reached)
                throw DataError(
                    c->key, ev.path + "/method",
                    "no component of \"" + go.path() + "\" has a method \"" + ev.method + "\"" + where());
        }
}

// A model channel's value at `t` seconds: keys held (step) or blended linearly, rotations along
// the shorter arc.
vec4 sampleChannel(const ModelChannel& ch, float t) {
    const std::vector<float>& times = ch.times;
    if (times.empty()) return vec4(0);
    if (t <= times.front()) return ch.values.front();
    if (t >= times.back()) return ch.values.back();
    // The first key strictly later than t. The two range tests above keep i between 1 and the last
    // index, so i - 1 is valid too. With keys at 0, 1 and 3 s and t at 2 s, i is 2 and k is 0.5.
    const size_t i = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    const vec4 a = ch.values[i - 1], b = ch.values[i];
    if (ch.step) return a;
    const float span = times[i] - times[i - 1];
    const float k = span > 0 ? (t - times[i - 1]) / span : 1.0f;
    if (ch.path != ModelChannel::Path::Rotation) return glm::mix(a, b, k);
    // Channel values hold x, y, z, w, while the quat constructor takes w first. The result is
    // packed back in channel order.
    const quat q = glm::normalize(slerp(quat(a.w, a.x, a.y, a.z), quat(b.w, b.x, b.y, b.z), k));
    return vec4(q.x, q.y, q.z, q.w);
}

}  // namespace

int Animator::stringToHash(std::string_view name) {
    // FNV-1a, 32 bits.
    uint32_t h = 2166136261u;
    // Read as unsigned, because a negative char would be sign-extended and alter the upper bits of
    // the hash.
    for (unsigned char ch : name) {
        h ^= ch;
        h *= 16777619u;
    }
    // Hashes in the upper half of the range come out negative, so a negative id is a valid one.
    return int(h);
}

// ---------------------------------------------------------------- controller and parameters

void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    // Replaces everything indexed by the old controller and drops a running transition. Parameters
    // return to their defaults, and the new default state starts from the beginning. A null
    // controller leaves the animator with nothing bound.
    controller.controller = c;
    controller.key = c ? c->key : std::string();
    bound_ = std::move(c);
    values_.clear();
    trackTargets_.clear();
    trackResolved_.clear();
    transitioning_ = false;
    current_ = next_ = Playing{};
    if (!bound_) return;
    size_t events = 0;
    // One value per parameter in the controller's order: param and conditionsHold use the same
    // index for both lists.
    for (auto& p : bound_->parameters) values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool, 0});
    for (auto& clip : bound_->clips) {
        events = std::max(events, clip.events.size());
        trackTargets_.emplace_back(clip.tracks.size());
        trackResolved_.emplace_back(clip.tracks.size(), false);
    }
    // Room for two clips, as the current and next states both collect events during a transition.
    // With at most 3 events in a clip that makes 14. Long steps over short loops can still need
    // more.
    dueEvents_.reserve(2 * events + 8);
    enter(current_, bound_->defaultState);
}

void Animator::bindIfChanged() {
    // The public controller field can be assigned directly, so a change is noticed by comparing it
    // with the bound one at the next use.
    if (controller.controller != bound_) setController(controller.controller);
}

Animator::ParamValue* Animator::param(int id, AnimatorParameterType type) {
    bindIfChanged();
    if (!bound_) return nullptr;
    int i = bound_->findParameter(id);
    // A parameter of another type counts as missing: setters then do nothing, and getters return
    // false or 0.
    return i >= 0 && bound_->parameters[i].type == type ? &values_[i] : nullptr;
}

const Animator::ParamValue* Animator::param(int id, AnimatorParameterType type) const {
    // Reading may have to bind a newly assigned controller first, hence the cast.
    return const_cast<Animator*>(this)->param(id, type);
}

void Animator::setTrigger(int id) {
    // The trigger stays set until a transition that names it is taken or resetTrigger clears it.
    if (auto* v = param(id, AnimatorParameterType::Trigger)) v->b = true;
}
void Animator::resetTrigger(int id) {
    if (auto* v = param(id, AnimatorParameterType::Trigger)) v->b = false;
}
void Animator::setBool(int id, bool value) {
    if (auto* v = param(id, AnimatorParameterType::Bool)) v->b = value;
}
void Animator::setInteger(int id, int value) {
    if (auto* v = param(id, AnimatorParameterType::Int)) v->i = value;
}
void Animator::setFloat(int id, float value) {
    if (auto* v = param(id, AnimatorParameterType::Float)) {
        v->f = value;
        // A direct set also stops the spring, so a later damped call starts from rest.
        v->velocity = 0;
    }
}

void Animator::setFloat(int id, float value, float dampTime, float deltaTime) {
    ParamValue* v = param(id, AnimatorParameterType::Float);
    if (!v) return;
    if (dampTime <= 0) {
        setFloat(id, value);
        return;
    }
    // With no time passed, the value and its velocity stay as they are.
    if (deltaTime <= 0) return;
    // Critically damped spring (Game Programming Gems 4, 1.10): no overshoot past the target.
    float omega = 2 / dampTime;
    // Going from 0 to 1 with a damp time of 0.1 and a step of 0.02, omega is 20, x is 0.4 and
    // decay is about 0.67. The first step reaches about 0.06 and leaves a velocity of about 5.4
    // for the next call.
    float x = omega * deltaTime;
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = v->f - value;
    float temp = (v->velocity + omega * change) * deltaTime;
    v->velocity = (v->velocity - omega * temp) * decay;
    float out = value + (change + temp) * decay;
    // True when a rising value has gone above the target, or a falling one has reached or gone
    // below it. The value then lands on the target and the spring stops.
    if ((value - v->f > 0) == (out > value)) {
        out = value;
        v->velocity = 0;
    }
    v->f = out;
}

bool Animator::getBool(int id) const {
    auto* v = param(id, AnimatorParameterType::Bool);
    return v && v->b;
}
int Animator::getInteger(int id) const {
    auto* v = param(id, AnimatorParameterType::Int);
    return v ? v->i : 0;
}
float Animator::getFloat(int id) const {
    auto* v = param(id, AnimatorParameterType::Float);
    return v ? v->f : 0;
}
bool Animator::isTriggerSet(int id) const {
    auto* v = param(id, AnimatorParameterType::Trigger);
    return v && v->b;
}
bool Animator::hasParameter(int id) const {
    const_cast<Animator*>(this)->bindIfChanged();
    return bound_ && bound_->findParameter(id) >= 0;
}

// ---------------------------------------------------------------- states

void Animator::play(const std::string& state) {
    bindIfChanged();
    if (!bound_) return;
    int i = bound_->findState(state);
    // An unknown name leaves the current state playing.
    if (i < 0) return;
    // A running transition is cut off. Playing the state that is already current restarts it,
    // while the parameters keep their values.
    transitioning_ = false;
    next_ = Playing{};
    enter(current_, i);
}

const std::string& Animator::currentStateName() const {
    const_cast<Animator*>(this)->bindIfChanged();
    return bound_ && current_.state >= 0 ? bound_->states[current_.state].name : kNoState;
}

const std::string& Animator::nextStateName() const {
    return bound_ && transitioning_ ? bound_->states[next_.state].name : kNoState;
}

float Animator::normalizedTime() const {
    const_cast<Animator*>(this)->bindIfChanged();
    return bound_ && current_.state >= 0 ? normalized(current_) : 0;
}

const AnimationClipDesc* Animator::clipOf(int state) const {
    int clip = bound_->states[state].clip;
    return clip >= 0 ? &bound_->clips[clip] : nullptr;
}

// Whole passes plus the part of the current one: 2 loops and 0.5 s into a 2 s clip give 2.25. A
// state without a clip counts as 1 s long. A clip that does not loop goes on past 1.
float Animator::normalized(const Playing& p) const {
    const AnimationClipDesc* clip = clipOf(p.state);
    float length = clip ? clip->length : 1;
    return float(p.loops) + p.local / length;
}

void Animator::setNormalizedTime(float t) {
    bindIfChanged();
    // Written as a negated test so that NaN is refused along with negative times.
    if (!bound_ || current_.state < 0 || !(t >= 0)) return;
    const AnimationClipDesc* clip = clipOf(current_.state);
    float length = clip ? clip->length : 1;
    if (clip && clip->loop) {
        // For a 2 s clip, 2.25 becomes 2 loops and 0.5 s. Without looping, the whole value stays
        // in local, as advance keeps it.
        current_.loops = int(std::floor(t));
        current_.local = (t - std::floor(t)) * length;
    } else {
        current_.loops = 0;
        current_.local = t * length;
    }
    current_.prevNorm = t;
    // Events up to and including the new time are not sent, because the next window opens just
    // after it.
    current_.fresh = false;
}

void Animator::enter(Playing& p, int state) {
    p = Playing{};
    p.state = state;
}

void Animator::advance(Playing& p, float dt) {
    // Taken before the step, so exitTimeReached can tell whether an exit time was crossed during
    // it.
    p.prevNorm = normalized(p);
    const AnimatorStateDesc& st = bound_->states[p.state];
    dt *= st.speed;
    // A stopped state collects no events and stays fresh, so an event at its very start is still
    // to come.
    if (!(dt > 0)) return;
    const AnimationClipDesc* clip = clipOf(p.state);
    // Events whose time lies in the window (lo, hi], or [lo, hi] at the start of a pass.
    auto collect = [&](float lo, float hi, bool fromStart) {
        if (!clip) return;
        for (auto& ev : clip->events)
            if ((fromStart ? ev.time >= lo : ev.time > lo) && ev.time <= hi) dueEvents_.push_back(&ev);
    };
    if (!clip || !clip->loop) {
        const float length = clip ? clip->length : 1;
        // The window is cut at the end of the clip and closed for good after that. In a 1 s clip,
        // a step of 0.3 from 0.9 covers events up to 1 and leaves local at 1.2, so the next step
        // finds none.
        if (p.local <= length) collect(p.local, std::min(p.local + dt, length), p.fresh);
        // Local time runs on past the end, which lets exit times above 1 be reached.
        p.local += dt;
    } else {
        const float length = clip->length;
        float lo = p.local, hi = p.local + dt;
        bool fromStart = p.fresh;
        // Each finished pass is collected up to its end, then the next starts at 0 with its first
        // instant included. In a 1 s clip, a step of 0.5 from 0.8 covers (0.8, 1] and [0, 0.3],
        // adds one loop and ends at 0.3.
        for (int passes = 0; hi >= length; ++passes) {
            if (passes == kMaxPassesPerUpdate) {
                // The remaining whole passes are counted in one go, without their events. The part
                // left over is still collected below.
                float skipped = std::floor(hi / length);
                p.loops += int(skipped);
                hi -= skipped * length;
                break;
            }
            collect(lo, length, fromStart);
            hi -= length;
            lo = 0;
            fromStart = true;
            ++p.loops;
        }
        collect(lo, hi, fromStart);
        p.local = hi;
    }
    p.fresh = false;
}

bool Animator::exitTimeReached(const Playing& p, const AnimatorTransition& t) const {
    float norm = normalized(p);
    if (norm < t.exitTime) return false;
    const AnimationClipDesc* clip = clipOf(p.state);
    bool loop = clip && clip->loop;
    // On a looping clip an exit time below 1 comes round again every pass.
    if (!loop || t.exitTime >= 1) return true;
    // With an exit time of 0.75, a normalized time of 3.8 is 0.8 into its pass and qualifies.
    if (norm - std::floor(norm) >= t.exitTime) return true;
    // Finds the latest occurrence of the exit time. For 0.75, a step from 2.6 to 3.1 passed 2.75
    // and qualifies, although 3.1 is early in its pass.
    return std::floor(norm - t.exitTime) + t.exitTime > p.prevNorm;  // crossed during the last step
}

bool Animator::conditionsHold(const AnimatorTransition& t) const {
    using M = AnimatorConditionMode;
    // All conditions must hold, and an empty list holds at once, which leaves the exit time alone
    // to decide.
    for (const AnimatorCondition& c : t.conditions) {
        const ParamValue& v = values_[c.parameter];
        bool isFloat = bound_->parameters[c.parameter].type == AnimatorParameterType::Float;
        bool ok = false;
        switch (c.mode) {
            case M::If:
                ok = v.b;
                break;
            case M::IfNot:
                ok = !v.b;
                break;
            case M::Greater:
                ok = isFloat ? v.f > c.threshold : float(v.i) > c.threshold;
                break;
            case M::Less:
                ok = isFloat ? v.f < c.threshold : float(v.i) < c.threshold;
                break;
            case M::Equals:
                // The threshold is cut to a whole number before comparing, so 2.9 is compared as
                // 2.
                ok = v.i == int(c.threshold);
                break;
            case M::NotEqual:
                ok = v.i != int(c.threshold);
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::tryTransitions(const std::vector<AnimatorTransition>& list, bool fromAnyState) {
    // The first transition that qualifies wins, so the order in the list is the priority.
    for (const AnimatorTransition& t : list) {
        // Without this, a condition that stays true would restart the same state again and again.
        if (fromAnyState && !t.canTransitionToSelf && t.to == current_.state) continue;
        if (t.hasExitTime && !exitTimeReached(current_, t)) continue;
        if (!conditionsHold(t)) continue;
        take(t);
        return true;
    }
    return false;
}

void Animator::take(const AnimatorTransition& t) {
    // Triggers are used up only when the transition is taken. One set early therefore waits while
    // an exit time or another condition still holds the transition back.
    for (const AnimatorCondition& c : t.conditions)
        if (bound_->parameters[c.parameter].type == AnimatorParameterType::Trigger)
            values_[c.parameter].b = false;
    // Without a duration the new state replaces the current one at once; otherwise both play until
    // update promotes the next one.
    if (t.duration <= 0) {
        enter(current_, t.to);
        return;
    }
    enter(next_, t.to);
    transitioning_ = true;
    transitionElapsed_ = 0;
    transitionDuration_ = t.duration;
}

// ---------------------------------------------------------------- the update

void Animator::update(float deltaTime) {
    bindIfChanged();
    if (!bound_ || !isActiveAndEnabled()) return;
    // A handler may drop the last outside reference to this animator while the update is still
    // running.
    auto keepAlive = shared_from_this();
    std::shared_ptr<const AnimatorController> held = bound_;  // event handlers may swap controllers
    // Negative time or speed counts as 0, so playback does not run backwards.
    const float dt = std::max(0.0f, deltaTime) * std::max(0.0f, speed);

    dueEvents_.clear();
    advance(current_, dt);
    if (transitioning_) {
        advance(next_, dt);
        transitionElapsed_ += dt;
        if (transitionElapsed_ >= transitionDuration_) {
            // The next state becomes current with the time it has already played, so the motion
            // continues without a jump.
            current_ = next_;
            next_ = Playing{};
            transitioning_ = false;
        }
    }
    // No transition is looked for while one is running. Transitions from any state go before the
    // current state's own, and one that ended just above can be followed by another in the same
    // update.
    if (!transitioning_ && !tryTransitions(bound_->anyState, true))
        tryTransitions(bound_->states[current_.state].transitions, false);

    // The current state is written at full weight first, because the next state is blended over
    // what is then in the transforms.
    applyTracks(current_, 1);
    applyModelClip(current_, 1);
    if (transitioning_) {
        // With 0.1 s elapsed of a 0.4 s transition, the next state has a weight of 0.25.
        const float w = clamp01(transitionElapsed_ / transitionDuration_);
        applyTracks(next_, w);
        applyModelClip(next_, w);
    }

    // Events go out after the pose is written, so handlers see the object as posed for this step.
    for (const AnimationEventDesc* ev : dueEvents_) {
        // Asked before each event, since the previous handler may have changed the answer. The
        // events belong to the held controller, so a swap ends the round.
        if (destroyed() || !isActiveAndEnabled() || bound_ != held) break;
        dispatch(*ev);
    }
    dueEvents_.clear();

    if (destroyed() || !isActiveAndEnabled()) return;
    // The list is copied because a handler may add or remove components while it is being walked.
    receivers_.assign(gameObject().components().begin(), gameObject().components().end());
    for (auto& c : receivers_)
        if (!c->destroyed() && c->isActiveAndEnabled()) c->onAnimatorIk(0);
    receivers_.clear();
}

void Animator::applyTracks(const Playing& p, float weight) {
    const AnimatorStateDesc& st = bound_->states[p.state];
    if (st.clip < 0) return;
    const AnimationClipDesc& clip = bound_->clips[st.clip];
    if (clip.tracks.empty()) return;
    // A finished clip keeps its last pose, though its local time goes on.
    const float t = clip.loop ? p.local : std::min(p.local, clip.length);
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const TransformTrack& track = clip.tracks[i];
        // Each path is looked up once. The separate flag also remembers a failed search, which an
        // empty target could not show, until setController clears it.
        if (!trackResolved_[st.clip][i]) {
            GameObject* target =
                track.path.empty() || track.path == "." ? &gameObject() : transform().find(track.path);
            trackTargets_[st.clip][i] = Ref<GameObject>(target);
            trackResolved_[st.clip][i] = true;
        }
        GameObject* target = trackTargets_[st.clip][i].get();
        if (!target) continue;  // a missing child keeps the clip playing without that track
        Transform& tr = target->transform();
        if (!track.position.empty()) {
            vec3 v = sampleKeys(track.position, t, [](vec3 a, vec3 b, float k) { return lerp(a, b, k); });
            tr.setLocalPosition(weight >= 1 ? v : lerp(tr.localPosition(), v, weight));
        }
        if (!track.rotation.empty()) {
            quat q = sampleKeys(track.rotation, t, [](quat a, quat b, float k) { return slerp(a, b, k); });
            tr.setLocalRotation(weight >= 1 ? q : slerp(tr.localRotation(), q, weight));
        }
        if (!track.scale.empty()) {
            vec3 v = sampleKeys(track.scale, t, [](vec3 a, vec3 b, float k) { return lerp(a, b, k); });
            tr.setLocalScale(weight >= 1 ? v : lerp(tr.localScale(), v, weight));
        }
    }
}

void Animator::applyModelClip(const Playing& p, float weight) {
    const AnimatorStateDesc& st = bound_->states[p.state];
    if (st.clip < 0) return;
    const AnimationClipDesc& clip = bound_->clips[st.clip];
    if (!clip.modelClipData) return;
    bool lost = false;
    // If a remembered pose object is gone, the whole list is gathered again, inactive children
    // included.
    for (auto& ref : skins_) lost = lost || !ref.get();
    if (!skinsResolved_ || lost) {
        skins_.clear();
        for (SkeletonPose* r : gameObject().getComponentsInChildren<SkeletonPose>(true))
            skins_.emplace_back(r);
        skinsResolved_ = true;
    }
    const ModelClip& mc = *clip.modelClipData;
    // The model clip is stretched to the state's clip, whose length the events are timed against.
    const float t = clip.loop ? p.local : std::min(p.local, clip.length);
    // For a 2 s state clip and a 3 s model clip, 0.5 s into the state samples the model at 0.75 s.
    const float at = clip.length > 0 ? t / clip.length * mc.duration : 0;
    for (auto& ref : skins_) {
        SkeletonPose* r = ref.get();
        // Joint numbers have meaning only within their own model, so poses of another model are
        // passed over.
        if (!r || r->model() != clip.modelData) continue;
        r->refreshJoints();
        for (const ModelChannel& ch : mc.channels) {
            if (!r->isVisualJoint(ch.joint)) continue;
            const vec4 v = sampleChannel(ch, at);
            // A channel drives only one of the three parts, but setJointLocal writes them all. The
            // other two are read first and written back unchanged.
            vec3 pos = r->jointLocalPosition(ch.joint), scale = r->jointLocalScale(ch.joint);
            quat rot = r->jointLocalRotation(ch.joint);
            switch (ch.path) {
                case ModelChannel::Path::Translation:
                    pos = weight >= 1 ? vec3(v) : lerp(pos, vec3(v), weight);
                    break;
                case ModelChannel::Path::Rotation: {
                    const quat q(v.w, v.x, v.y, v.z);
                    rot = weight >= 1 ? q : slerp(rot, q, weight);
                    break;
                }
                case ModelChannel::Path::Scale:
                    scale = weight >= 1 ? vec3(v) : lerp(scale, vec3(v), weight);
                    break;
            }
            r->setJointLocal(ch.joint, pos, rot, scale);
        }
        r->markAnimated();
    }
}

void Animator::dispatch(const AnimationEventDesc& ev) {
    // A copy, as a handler may change the object's components. One that is destroyed along the way
    // is skipped in the loop.
    receivers_.assign(gameObject().components().begin(), gameObject().components().end());
    for (auto& c : receivers_) {
        if (c->destroyed()) continue;
        const TypeDesc* type = Registry::get().typeOf(*c);
        const MethodDesc* m = type ? type->method(ev.method) : nullptr;
        if (!m || !m->callAny) continue;
        EngineObject* self = c.get();
        // An event without a value calls the method with null, and so does a method without
        // parameters, whose event value is then dropped.
        if (m->params.empty() || !ev.argument.has_value())
            m->callAny(self, nullptr);  // a method with a parameter gets its type's default
        else if (m->params[0] == std::type_index(ev.argument.type()))
            m->callAny(self, &ev.argument);
        // A value of another type than the method takes is not passed on.
    }
    receivers_.clear();
}

// ---------------------------------------------------------------- lifecycle

void Animator::onEnable() {
    bindIfChanged();
    engine().system<AnimatorSystem>().add(*this);
}

void Animator::onDisable() {
    // Looked up without being required, so disabling also works when no animator system exists.
    if (auto* sys = engine().findSystem<AnimatorSystem>()) sys->remove(*this);
}

TB_REGISTER(Animator) {
    // The event check runs against this object's components, because the controller alone cannot
    // tell which methods are there.
    t.check(checkEventReceivers);
    t.field("controller", &Animator::controller);
    t.field("speed", &Animator::speed);
    // Writing the state goes through play, so even the current name restarts it.
    t.property<std::string>(
        "currentState", [](const Animator& a) { return a.currentStateName(); },
        [](Animator& a, std::string s) { a.play(s); });
    // Applies to the current state, so a state has to be set before its time: play starts it from
    // the beginning.
    t.property<float>(
        "normalizedTime", [](const Animator& a) { return a.normalizedTime(); },
        [](Animator& a, float v) { a.setNormalizedTime(v); });
    t.method("SetTrigger", &Animator::setTriggerNamed);
    t.method("ResetTrigger", &Animator::resetTriggerNamed);
    t.method("SetBool", &Animator::setBoolNamed);
    t.method("SetInteger", &Animator::setIntegerNamed);
    t.method("SetFloat", &Animator::setFloatNamed);
    t.method("Play", &Animator::play);
}

}  // namespace tb
