/*
 * Walks an object over the mesh by holding one agent in a shared Detour crowd and exchanging state
 * around each crowd step. placeWanted puts a destination on the mesh and retarget hands it to the
 * crowd. beforeCrowdUpdate then sets speed, braking and arrival, and afterCrowdUpdate reads back
 * position, velocity and corners and moves the transform. meshPosition_ stays at mesh height while
 * the transform sits on the physics ground below it. crowdIndex_ is valid only between joined and
 * left.
 */
#include "platform/nav/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/data/Registry.h"
#include "platform/nav/NavMeshSystem.h"

namespace tb {

namespace {

// Where a destination is looked for on the mesh: the target may be a body's centre above it.
constexpr vec3 kDestinationReach{2, 4, 2};  // metres, half extents

vec3 v3(const float* p) { return {p[0], p[1], p[2]}; }

// These are the states between asking for a path and having one. A failed search is not among
// them, so retarget is free to ask again.
bool pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Metres from the agent along its corners; past the last known corner the straight line to the
// target stands in for the rest of the path.
float cornerDistance(const dtCrowdAgent& ag, bool& reachesEnd) {
    reachesEnd = false;
    float d = 0;
    vec3 prev = v3(ag.npos);
    for (int i = 0; i < ag.ncorners; ++i) {
        vec3 c = v3(&ag.cornerVerts[i * 3]);
        d += glm::distance(prev, c);
        prev = c;
        if (ag.cornerFlags[i] & DT_STRAIGHTPATH_END) reachesEnd = true;
    }
    // Example: a corner 3 m away and a second 4 m further give 7 m if the second is flagged as the
    // end. If it is not, and the target lies 5 m beyond it, the result is 12 m.
    if (!reachesEnd) d += glm::distance(prev, v3(ag.targetPos));
    return d;
}

}  // namespace

TB_REGISTER(NavMeshAgent) {
    t.field("speed", &NavMeshAgent::speed);
    t.field("acceleration", &NavMeshAgent::acceleration);
    t.field("angularSpeed", &NavMeshAgent::angularSpeed);
    t.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    t.field("radius", &NavMeshAgent::radius);
    t.field("height", &NavMeshAgent::height);
    t.field("isStopped", &NavMeshAgent::isStopped);
    t.field("updateRotation", &NavMeshAgent::updateRotation);
    // State with side effects is reached through its methods, so writing "destination" starts a
    // path request instead of just storing a point. The entries given nullptr have no setter.
    t.property<bool>(
        "enabled", [](const NavMeshAgent& a) { return a.enabled(); },
        [](NavMeshAgent& a, bool e) { a.setEnabled(e); });
    t.property<vec3>(
        "destination", [](const NavMeshAgent& a) { return a.destination(); },
        [](NavMeshAgent& a, vec3 p) { a.setDestination(p); });
    t.property<vec3>(
        "velocity", [](const NavMeshAgent& a) { return a.velocity(); },
        [](NavMeshAgent& a, vec3 v) { a.setVelocity(v); });
    t.property<vec3>(
        "steeringTarget", [](const NavMeshAgent& a) { return a.steeringTarget(); }, nullptr);
    t.property<bool>(
        "isOnOffMeshLink", [](const NavMeshAgent& a) { return a.isOnOffMeshLink(); }, nullptr);
    t.property<bool>(
        "isOnNavMesh", [](const NavMeshAgent& a) { return a.isOnNavMesh(); }, nullptr);
    t.property<float>(
        "remainingDistance", [](const NavMeshAgent& a) { return a.remainingDistance(); }, nullptr);
    t.property<bool>(
        "hasPath", [](const NavMeshAgent& a) { return a.hasPath(); }, nullptr);
    t.method("SetDestination", &NavMeshAgent::setDestination);
    t.method("ResetPath", &NavMeshAgent::resetPath);
    t.method("Warp", &NavMeshAgent::warp);
}

void NavMeshAgent::onCreate() { system_ = &engine().system<NavMeshSystem>(); }

void NavMeshAgent::onEnable() {
    if (system_) system_->add(*this);
}

// Drops the destination as well, so switching the agent on again does not resume the old walk:
// joined only retargets while hasDestination_ is set.
void NavMeshAgent::onDisable() {
    if (system_) system_->remove(*this);
    hasDestination_ = false;
    arrived_ = false;
    remaining_ = 0;
    steering_ = transform().position();
}

// Takes over a crowd slot and resets what belonged to the previous one. Both ground probes are
// dropped because they describe another place.
void NavMeshAgent::joined(int crowdIndex) {
    crowdIndex_ = crowdIndex;
    cornerProbed_ = groundProbed_ = false;
    const dtCrowdAgent& ag = *system_->crowd()->getAgent(crowdIndex);
    // Detour marks an agent invalid when it finds no polygon near the position it was added at.
    // Such an agent keeps its slot but isOnNavMesh is false.
    onMesh_ = ag.state != DT_CROWDAGENT_STATE_INVALID;
    offMesh_ = false;
    arrived_ = false;
    velocity_ = vec3(0);
    meshPosition_ = v3(ag.npos);
    steering_ = onMesh_ ? system_->groundPoint(meshPosition_) : transform().position();
    if (!onMesh_) return;
    transform().setPosition(steering_);
    // A destination given before the agent was on a mesh is taken up here. A fresh crowd agent has
    // no target, so retarget makes a full request even if requested_ still matches from an earlier
    // stay.
    if (hasDestination_ && placeWanted()) retarget();
}

// Keeps the destination, unlike onDisable, so a later joined can carry on towards it.
void NavMeshAgent::left() {
    crowdIndex_ = -1;
    cornerProbed_ = groundProbed_ = false;
    onMesh_ = false;
    offMesh_ = false;
    velocity_ = vec3(0);
}

bool NavMeshAgent::setDestination(vec3 target) {
    destination_ = target;
    hasDestination_ = true;
    // Without a mesh under the agent the target is only remembered, and the straight line stands
    // in for the path length.
    if (!isOnNavMesh()) {
        remaining_ = glm::distance(transform().position(), target);
        steering_ = target;
        return false;
    }
    // No mesh near the target also ends the walk in progress. resetPath clears hasDestination_, so
    // joined will not pick this target up later.
    if (!placeWanted()) {
        resetPath();
        return false;
    }
    retarget();
    return true;
}

// Looks within 2 m sideways and 4 m up or down: over a flat mesh a target 3 m up is found, one 5 m
// up is not. On failure wanted_ and wantedRef_ keep their previous values.
bool NavMeshAgent::placeWanted() {
    const NavMesh* mesh = system_->mesh();
    dtPolyRef ref = 0;
    vec3 p = destination_;
    if (dtStatusFailed(mesh->query()->findNearestPoly(&destination_.x, &kDestinationReach.x,
                                                      system_->crowd()->getFilter(0), &ref, &p.x)) ||
        !ref)
        return false;
    wanted_ = p;
    wantedRef_ = ref;
    return true;
}

// Picks the cheapest way to follow wanted_, judged by how far it lies from requested_.
// beforeCrowdUpdate calls this on each step while walking, so it must do nothing when nothing
// changed.
void NavMeshAgent::retarget() {
    dtCrowd& crowd = *system_->crowd();
    dtCrowdAgent& ag = *crowd.getEditableAgent(crowdIndex_);
    float moved = glm::distance(wanted_, requested_);
    bool tracking = ag.targetState == DT_CROWDAGENT_TARGET_VALID || pending(ag);
    if (arrived_ && moved < kResumeSlack) return;  // beforeCrowdUpdate walks back if pushed away
    // Only a live request counts as tracking. After a failed search the same point is requested
    // again.
    if (tracking && moved < 1e-4f) return;
    // Asking again now would restart the search. requested_ is left alone, so the difference is
    // still there to be noticed once the path is valid.
    if (pending(ag) && moved < kRetargetDistance) return;  // taken up once the path has come
    if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && !arrived_ && moved < kRetargetDistance) {
        // A target that crept a little is dragged along the corridor instead of searched anew.
        if (ag.corridor.moveTargetPosition(&wanted_.x, system_->mesh()->query(), crowd.getFilter(0)) &&
            glm::distance(v3(ag.corridor.getTarget()), wanted_) < 0.01f) {
            // moveTargetPosition changes only the corridor, so the agent's own target must follow;
            // cornerDistance reads it. The distance test above is needed because the corridor's
            // end slides along the mesh and can stop at a wall short of wanted_. In that case the
            // code falls through to a full request.
            dtVcopy(ag.targetPos, ag.corridor.getTarget());
            ag.targetRef = ag.corridor.getLastPoly();
            requested_ = wanted_;
            return;
        }
    }
    crowd.requestMoveTarget(crowdIndex_, wantedRef_, &wanted_.x);
    requested_ = wanted_;
    arrived_ = false;
}

void NavMeshAgent::resetPath() {
    hasDestination_ = false;
    arrived_ = false;
    remaining_ = 0;
    if (isOnNavMesh()) system_->crowd()->resetMoveTarget(crowdIndex_);
}

bool NavMeshAgent::warp(vec3 position) {
    transform().setPosition(position);
    // Cleared before the agent is added again, otherwise joined would send it walking back to the
    // old destination.
    hasDestination_ = false;
    remaining_ = 0;
    // A switched-off agent only moves; it joins the crowd where it stands once switched on.
    if (!system_ || !system_->crowd() || !isActiveAndEnabled()) return false;
    // The corridor belongs to the old place, so the agent is taken out and added anew instead of
    // being moved. left runs here because the crowd is called directly.
    if (crowdIndex_ >= 0) {
        system_->crowd()->removeAgent(crowdIndex_);
        left();
    }
    system_->add(*this);
    return isOnNavMesh();
}

void NavMeshAgent::setVelocity(vec3 v) {
    velocity_ = v;
    // On a link the crowd moves the agent by its own animation, so the shove is not passed on.
    // Elsewhere it becomes the velocity from which the crowd steers, within the acceleration
    // limit.
    if (!isOnNavMesh() || offMesh_) return;
    dtCrowdAgent& ag = *system_->crowd()->getEditableAgent(crowdIndex_);
    dtVcopy(ag.vel, &v.x);
}

bool NavMeshAgent::pathPending() const {
    return isOnNavMesh() && pending(*system_->crowd()->getAgent(crowdIndex_));
}

void NavMeshAgent::beforeCrowdUpdate() {
    if (!isOnNavMesh()) return;
    dtCrowd& crowd = *system_->crowd();
    const dtCrowdAgent& ag = *crowd.getAgent(crowdIndex_);
    // An agent crossing a link is left alone: its target is neither changed nor resumed until it
    // walks again.
    if (hasDestination_ && ag.state == DT_CROWDAGENT_STATE_WALKING) {
        float stop = std::max(stoppingDistance, kArriveTolerance);
        if (arrived_) {
            // The slack keeps an agent jostled at its goal from starting and stopping over and
            // over. With stoppingDistance 0 it walks back only when more than 0.55 m away.
            if (glm::distance(meshPosition_, wanted_) > stop + kResumeSlack) {
                arrived_ = false;
                crowd.requestMoveTarget(crowdIndex_, wantedRef_, &wanted_.x);
                requested_ = wanted_;
            }
        } else {
            retarget();
        }
    }
    // Starting from a copy keeps the parameters not set below. The public fields are read again
    // each step, so changes to them need no setter.
    dtCrowdAgentParams params = ag.params;
    params.radius = radius;
    params.height = height;
    params.maxAcceleration = acceleration;
    params.maxSpeed = isStopped ? 0 : speed;
    // Both ranges grow with the agent: a radius of 0.5 looks 6 m for obstacles and 15 m for path
    // shortcuts.
    params.collisionQueryRange = radius * 12;
    params.pathOptimizationRange = radius * 30;
    if (!isStopped && ag.state == DT_CROWDAGENT_STATE_WALKING &&
        ag.targetState == DT_CROWDAGENT_TARGET_VALID && ag.ncorners > 0) {
        // Brake so the agent comes to rest at the stopping distance, not past it.
        bool reachesEnd = false;
        float rem = cornerDistance(ag, reachesEnd);
        float stop = std::max(stoppingDistance, kArriveTolerance);
        // Arrival needs the true end among the corners, since otherwise rem is only a lower bound
        // and a winding path could seem finished. Dropping the crowd's target stops the agent,
        // while hasDestination_ stays set so that it can walk back.
        if (reachesEnd && rem <= stop) {
            crowd.resetMoveTarget(crowdIndex_);
            arrived_ = true;
        } else {
            // The speed from which the agent can just stop in the distance left is sqrt(2 * a *
            // d). With acceleration 8, 1 m left allows 4 m/s, capped to a speed of 3.5, and 0.25 m
            // allows 2 m/s. The lower limit keeps it moving until it arrives, and raising the
            // upper limit to at least kMinSpeed keeps the clamp's bounds in order.
            float brake = std::sqrt(2 * std::max(acceleration, 0.0f) * std::max(rem - stop, 0.0f));
            params.maxSpeed = std::clamp(brake, kMinSpeed, std::max(speed, kMinSpeed));
        }
    }
    crowd.updateAgentParameters(crowdIndex_, &params);
}

// Relies on meshPosition_ already holding this step's position. If the last probe found the ground
// 0.1 m below the mesh, a mesh height of 2.005 gives 1.905 without a new probe.
vec3 NavMeshAgent::groundUnder(const dtCrowdAgent& ag) {
    // On one flat polygon the ground keeps its height below the mesh: probing again only a
    // little way on, or where the mesh rises or falls, keeps the agent on curbs and steps.
    const vec3 p = meshPosition_;
    const dtPolyRef poly = ag.corridor.getFirstPoly();
    if (groundProbed_ && !offMesh_ && poly == groundPoly_ &&
        std::fabs(p.y - groundFrom_.y) <= kFlatTolerance &&
        glm::length(vec2(p.x - groundFrom_.x, p.z - groundFrom_.z)) <= kGroundReuseDistance)
        return {p.x, p.y + groundDrop_, p.z};
    vec3 g = system_->groundPoint(p);
    groundProbed_ = true;
    // Only a real probe moves the reference point, so small steps add up until they pass the reuse
    // distance.
    groundFrom_ = p;
    groundPoly_ = poly;
    groundDrop_ = g.y - p.y;
    return g;
}

vec3 NavMeshAgent::cornerGround(vec3 corner) {
    // A bend of the path stays put while the agent walks towards it; the last corner follows a
    // moving destination a little each frame. Either keeps the ground's height below the mesh
    // until it has moved a little way or the mesh under it rises or falls, as groundUnder does.
    if (cornerProbed_ && std::fabs(corner.y - probedCorner_.y) <= kFlatTolerance &&
        glm::length(vec2(corner.x - probedCorner_.x, corner.z - probedCorner_.z)) <= kGroundReuseDistance)
        return {corner.x, corner.y + cornerDrop_, corner.z};
    // With a corner creeping 0.1 m a frame, the first two frames reuse the drop and the third, at
    // 0.3 m, probes again. A switch to a different bend further off fails the same distance test.
    probedCorner_ = corner;
    const vec3 g = system_->groundPoint(corner);
    cornerDrop_ = g.y - corner.y;
    cornerProbed_ = true;
    return g;
}

void NavMeshAgent::afterCrowdUpdate(float dt) {
    if (crowdIndex_ < 0) return;
    const dtCrowdAgent& ag = *system_->crowd()->getAgent(crowdIndex_);
    // Saved before it is overwritten, because the velocity on a link is derived from the two
    // positions. That division needs a dt above zero.
    vec3 previous = meshPosition_;
    meshPosition_ = v3(ag.npos);
    onMesh_ = ag.state != DT_CROWDAGENT_STATE_INVALID;
    offMesh_ = ag.state == DT_CROWDAGENT_STATE_OFFMESH;
    if (!onMesh_) {
        velocity_ = vec3(0);
        return;
    }
    // The crowd reports no velocity while it carries an agent over a link.
    velocity_ = offMesh_ ? (meshPosition_ - previous) / dt : v3(ag.vel);
    vec3 ground = groundUnder(ag);
    if (offMesh_) {
        // Detour moves the corridor to the far end as soon as the crossing begins, so its position
        // is where the link lands.
        steering_ = cornerGround(v3(ag.corridor.getPos()));
    } else if (ag.targetState != DT_CROWDAGENT_TARGET_NONE && ag.ncorners > 0) {
        steering_ = cornerGround(v3(ag.cornerVerts));
    } else {
        steering_ = ground;
    }
    if (!hasDestination_) {
        remaining_ = 0;
    } else if (arrived_ || ag.targetState == DT_CROWDAGENT_TARGET_NONE || ag.ncorners == 0) {
        // After arrival the crowd has no target left, so the distance is taken to wanted_. It can
        // be above zero because of stoppingDistance or a push.
        remaining_ = glm::distance(meshPosition_, arrived_ ? wanted_ : v3(ag.targetPos));
    } else {
        bool reachesEnd = false;
        remaining_ = cornerDistance(ag, reachesEnd);
    }
    transform().setPosition(ground);

    vec2 flat(velocity_.x, velocity_.z);
    // Below 0.1 m/s the direction is mostly noise and would make the object twitch.
    if (updateRotation && !offMesh_ && glm::length(flat) > 0.1f) {
        // Yaw about +y; +90 degrees faces +x.
        float want = glm::degrees(std::atan2(flat.x, flat.y));
        float have = transform().eulerAngles().y;
        // Takes the short way round: from 350 to 10 degrees the difference is -340, which becomes
        // +20. At 120 degrees per second and a dt of 0.05 the step is 6, giving a yaw of 356.
        float diff = std::remainder(want - have, 360.0f);
        float step = std::max(angularSpeed, 0.0f) * dt;
        float yaw = have + std::clamp(diff, -step, step);
        transform().setRotation(glm::angleAxis(glm::radians(yaw), kUp));
    }
}

}  // namespace tb
