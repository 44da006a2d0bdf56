#include "bot/Bot.h"

#include <cmath>
#include <limits>

#include "bot/BotTimeline.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/TouchInput.h"

namespace tb {

namespace {
// Metres beyond a straight line an enemy off the mesh counts as, so reachable ones come first.
constexpr float kUnreachablePenalty = 1000;
// Metres a stuck body must move within the stuck time to count as moving.
constexpr float kStuckDistance = 0.3f;
// Metres from the walk goal at which it has arrived.
constexpr float kArrived = 0.5f;
// Directions around a hook target in which spots to hook it from are tried.
constexpr int kHookSpotBearings = 16;
// Metres from its target at which a pull ends (the player's grapple stops there).
constexpr float kArrivalDistance = 2;
// Metres across and up between a path's end and its goal within which the path reaches the goal.
constexpr float kReached = 1.0f, kReachedHeight = 1.5f;

float flatDistance(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

Bot::Bot(const BotSettings& settings, float frameTime, uint64_t seed)
    : settings_(settings),
      frameTime_(frameTime),
      aimRandom_(seed),
      perception_(settings.reactionTime, frameTime),
      fingers_(settings.lookDragReach) {
    corners_.reserve(64);
}

void Bot::start(const Engine& world) {
    perception_.start(world);
    fingers_.findControls(world);
    target_ = -1;
    nextPlan_ = 0;
    plannedPresent_ = -1;
    nextAimDraw_ = 0;
    stuckSince_ = 0;
}

void Bot::observe(const Engine& world) { perception_.observe(world); }

void Bot::drawAimError() {
    // Uniform over the disc of the stated error: as often a little off as a lot.
    const float r = settings_.aimError * std::sqrt(aimRandom_.value());
    const float a = aimRandom_.range(0.0f, 6.2831853f);
    aimError_ = {r * std::cos(a), r * std::sin(a)};
}

void Bot::plan(const Engine& world, const WorldSnapshot& me, const WorldSnapshot& seen) {
    const NavMeshSystem* nav = world.findSystem<NavMeshSystem>();
    const NavMesh* mesh = nav ? nav->mesh() : nullptr;
    int best = -1;
    float bestCost = std::numeric_limits<float>::max();
    for (size_t i = 0; i < seen.enemies.size(); ++i) {
        const SeenEnemy& e = seen.enemies[i];
        if (!e.present) continue;
        std::optional<float> walked = mesh ? mesh->pathLength(me.position, e.position) : std::nullopt;
        const float cost = walked ? *walked : glm::distance(me.position, e.position) + kUnreachablePenalty;
        if (cost < bestCost) {
            bestCost = cost;
            best = int(i);
        }
    }
    if (best != target_ && best >= 0 && timeline_)
        timeline_->add(me.time, "going for " + seen.enemies[size_t(best)].name);
    target_ = best;
    std::optional<vec3> goal;
    if (target_ >= 0)
        goal = seen.enemies[size_t(target_)].position;
    else
        goal = walkGoal_;
    corners_.clear();
    const bool found = goal && mesh && mesh->straightPath(me.position, *goal, corners_);
    if (goal && !found) corners_.push_back(*goal);
    // A path that ends short of the goal (a perch, a roof) does not reach it on foot.
    walkable_ = found && flatDistance(corners_.back(), *goal) < kReached &&
                std::abs(corners_.back().y - goal->y) < kReachedHeight;
    // Out of walking reach: the hook target nearest above the goal gets the body up there.
    hookPoint_.reset();
    if (goal && !walkable_) {
        float nearest = settings_.hookPointNear;
        for (vec3 p : perception_.hookPoints())
            if (p.y > goal->y && glm::distance(p, *goal) < nearest) {
                nearest = glm::distance(p, *goal);
                hookPoint_ = p;
            }
    }
    hookSpot_.reset();
    if (hookPoint_ && mesh) hookSpot_ = findHookSpot(world, *mesh, me, *goal);
    if (hookSpot_) {
        corners_.clear();
        if (!mesh->straightPath(me.position, *hookSpot_, corners_)) corners_.push_back(*hookSpot_);
    }
}

bool Bot::ropeClear(const Engine& world, vec3 eye, vec3 hook) const {
    const PhysicsWorld* physics = world.findSystem<PhysicsWorld>();
    const vec3 to = hook - eye;
    const float dist = glm::length(to);
    return physics && dist > kArrivalDistance &&
           !physics->raycast(eye, to / dist, dist - kArrivalDistance, BotPerception::sightLayers());
}

std::optional<vec3> Bot::findHookSpot(const Engine& world, const NavMesh& mesh, const WorldSnapshot& me,
                                      vec3 goal) const {
    // A spot on foot from which the hook's search meets the hook target first, and whose pull
    // ends above the goal's floor: rings around the target, the nearest walk wins.
    const PhysicsWorld* physics = world.findSystem<PhysicsWorld>();
    if (!physics) return std::nullopt;
    const vec3 hook = *hookPoint_;
    const float eyeAbove = perception_.bodyHalfHeight() + (me.eye.y - me.position.y);
    std::optional<vec3> best;
    float bestWalk = std::numeric_limits<float>::max();
    for (float radius : {5.0f, 8.0f, 11.0f, 14.0f})
        for (int k = 0; k < kHookSpotBearings; ++k) {
            const float a = 6.2831853f * float(k) / float(kHookSpotBearings);
            const vec3 probe(hook.x + radius * std::sin(a), me.position.y, hook.z + radius * std::cos(a));
            std::optional<vec3> spot = mesh.nearestPoint(probe, vec3(0.5f, 20, 0.5f));
            if (!spot || spot->y > goal.y - 1) continue;  // only from below: the perch itself is the goal
            std::optional<float> walk = mesh.pathLength(me.position, *spot);
            if (!walk || *walk >= bestWalk) continue;
            const vec3 eye = *spot + vec3(0, eyeAbove, 0);
            const vec3 to = hook - eye;
            const float dist = glm::length(to);
            if (dist > me.hookReach || dist < kArrivalDistance + 1) continue;
            // The pull stops kArrivalDistance short of the target: that point must be above the goal.
            if ((hook - to / dist * kArrivalDistance).y < goal.y + perception_.bodyHalfHeight()) continue;
            // The rope's way up is clear: the body is not pulled into the underside of the goal's floor.
            if (!ropeClear(world, eye, hook)) continue;
            auto hit = physics->sphereCast(eye, settings_.hookSearchRadius, to / dist, me.hookReach,
                                           perception_.hookLayers());
            const Transform* caught = hit ? hit->transform() : nullptr;
            if (!caught || glm::distance(caught->position(), hook) > 0.05f) continue;
            best = *spot;
            bestWalk = *walk;
        }
    return best;
}

vec2 Bot::walk(const WorldSnapshot& me) {
    // Corners already passed drop off the front; the last one is the goal itself.
    size_t next = 0;
    while (next + 1 < corners_.size() && flatDistance(me.position, corners_[next]) < settings_.cornerReach)
        ++next;
    if (next >= corners_.size()) return vec2(0);
    if (next == corners_.size() - 1 && target_ < 0 && flatDistance(me.position, corners_[next]) < kArrived)
        return vec2(0);
    return stickTowards(me.position, corners_[next], me.yaw);
}

void Bot::act(const Engine& world, TouchInput& touches) {
    const WorldSnapshot* me = perception_.now();
    const WorldSnapshot* seen = perception_.delayed();
    if (!me || !me->hasPlayer || me->died || me->levelCompleted) {
        fingers_.release(touches);
        return;
    }
    if (!fingers_.controlsFound()) fingers_.findControls(world);
    if (!seen || !seen->hasPlayer) return;  // nothing seen long enough ago to answer yet

    const double now = me->time;
    // Plans again on its own clock, and at once when an enemy has come or gone in what it saw.
    int present = 0;
    for (const SeenEnemy& e : seen->enemies) present += e.present;
    if (now >= nextPlan_ || present != plannedPresent_) {
        plannedPresent_ = present;
        plan(world, *me, *seen);
        nextPlan_ = now + settings_.replanInterval;
    }
    if (now >= nextAimDraw_) {
        drawAimError();
        nextAimDraw_ = now + settings_.aimRefresh;
    }

    const SeenEnemy* target = target_ >= 0 ? &seen->enemies[size_t(target_)] : nullptr;
    if (target && !target->present) target = nullptr;  // gone since the plan: wait for the next one
    const float reach = target ? flatDistance(me->position, target->position) : 0;

    // Walk: along the path, up to the target.
    vec2 push = walk(*me);
    if (target && reach < settings_.closeIn && walkable_) push = vec2(0);
    // Pulled up by the hook: lean towards the target, so the body lands by it, not below it.
    if (target && me->grappling) push = stickTowards(me->position, target->position, me->yaw, 0);
    fingers_.stick(touches, push);

    // Stuck against something while pushing: jump.
    if (push == vec2(0) || glm::distance(me->position, stuckFrom_) > kStuckDistance) {
        stuckFrom_ = me->position;
        stuckSince_ = now;
    } else if (now - stuckSince_ > settings_.stuckTime) {
        fingers_.tap(touches, BotFingers::Button::Jump);
        stuckFrom_ = me->position;
        stuckSince_ = now;
    }

    // Look: at the target's chest once it is in sight, else down the path.
    const ViewAngles view{me->yaw, me->pitch};
    std::optional<ViewAngles> goal;
    // With a spot to hook from, the hook waits until the body stands there.
    const bool atSpot = hookSpot_ ? flatDistance(me->position, *hookSpot_) < settings_.cornerReach * 2
                                  : hookPoint_ && ropeClear(world, me->eye, *hookPoint_);
    const bool hooking = hookPoint_ && target && seen->hookCharged && !me->grappling && atSpot;
    if (hooking) {
        ViewAngles at = anglesOf(*hookPoint_ - me->eye);
        goal = ViewAngles{at.yaw + aimError_.yaw, at.pitch + aimError_.pitch};
    } else if (target && (target->inSight || reach < settings_.meleeRange * 2)) {
        ViewAngles at = anglesOf(target->aimPoint - me->eye);
        goal = ViewAngles{at.yaw + aimError_.yaw, at.pitch + aimError_.pitch};
    } else if (!corners_.empty()) {
        const vec3 next = corners_[std::min<size_t>(1, corners_.size() - 1)];
        if (flatDistance(me->position, next) > settings_.cornerReach)
            goal = ViewAngles{anglesOf(next - me->position).yaw, 0};
    }
    if (goal) {
        const ViewAngles turn =
            turnStep(view, *goal, frameTime_, TurnLimits{settings_.turnRate, settings_.turnSmoothing});
        fingers_.look(touches, lookDrag(turn, me->lookSensitivity, frameTime_));
    }

    // Fire: in reach, in sight, and the crosshair on the aim point within the cone. A target in
    // sight but far off (or out of walking reach) is hooked instead, which pulls the body to it.
    bool fire = false;
    if (hooking && goal) {
        const float off = glm::length(vec2(angleDifference(goal->yaw, view.yaw), goal->pitch - view.pitch));
        const float away = glm::distance(me->eye, *hookPoint_);
        if (off <= settings_.fireCone && away <= seen->hookReach && now >= nextHook_) {
            fingers_.tap(touches, BotFingers::Button::Hook);
            nextHook_ = now + settings_.hookRetry;
            if (timeline_) timeline_->add(now, "hook up towards " + target->name);
        }
    } else if (target && goal && target->inSight && !me->grappling) {
        const float off = glm::length(vec2(angleDifference(goal->yaw, view.yaw), goal->pitch - view.pitch));
        const bool onTarget = off <= settings_.fireCone;
        const float away = glm::distance(me->eye, target->aimPoint);
        fire = onTarget && reach <= settings_.meleeRange;
        if (onTarget && seen->hookCharged && away >= settings_.hookFrom && away <= seen->hookReach &&
            now >= nextHook_) {
            fingers_.tap(touches, BotFingers::Button::Hook);
            nextHook_ = now + settings_.hookRetry;
            if (timeline_) timeline_->add(now, "hook " + target->name);
        }
    }
    fingers_.fire(touches, fire);
}

}  // namespace tb
