/*
 * Keeps one Detour crowd in step with the current navigation mesh. A bake drops the old crowd and
 * mesh, builds new ones and seats the registered agents, who stay registered while there is no
 * mesh so that a later bake can seat them. Each update calls the agents before and after the
 * crowd's own step. The crowd points into the mesh, so agents leave it and it is freed before the
 * mesh goes.
 */
#include "platform/nav/NavMeshSystem.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshSettings.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/StaticGeometry.h"

namespace tb {

namespace {
constexpr int kInitialCapacity = 128;    // agents; the crowd is rebuilt twice as large when full
constexpr float kMinCrowdRadius = 0.5f;  // metres; sizes the crowd's neighbour grid
}  // namespace

NavMeshSystem::NavMeshSystem(Engine& engine) : engine_(engine) {}

NavMeshSystem::~NavMeshSystem() {
    dropCrowd();
    // Agents are not owned here and can outlive the system, so none may keep a pointer back to it.
    for (NavMeshAgent* a : agents_) a->system_ = nullptr;
}

void NavMeshSystem::sceneActivated() {
    NavStatus st = bakeScene();
    if (!st && engine_.findComponent<NavMeshSettings>())
        std::fprintf(stderr, "navigation: scene %s: %s\n", engine_.scenes.activeScene().path.c_str(),
                     st.error.c_str());
    for (const std::string& w : warnings_)
        std::fprintf(stderr, "navigation: scene %s: %s\n", engine_.scenes.activeScene().path.c_str(),
                     w.c_str());
}

void NavMeshSystem::afterSequences() { update(engine_.time.deltaTime); }

NavStatus NavMeshSystem::bakeScene() {
    const NavMeshSettings* settings = engine_.findComponent<NavMeshSettings>();
    if (!settings) {
        clear();
        status_ = NavStatus::failure("the scene has no NavMeshSettings");
        return status_;
    }
    geometryVertices_.clear();
    geometryIndices_.clear();
    collectStaticGeometry(engine_, geometryVertices_, geometryIndices_);
    NavStatus st = bake(geometryVertices_, geometryIndices_, settings->bakeSettings(), settings->jumpLinks);
    // Set after the bake, since bake() starts with clear(), which resets both. Until then
    // bakedFromScene_ is false, so the joins inside the bake skip the stale-mesh test.
    bakedFrom_ = const_cast<NavMeshSettings*>(settings);
    bakedFromScene_ = true;
    return st;
}

NavStatus NavMeshSystem::bake(const std::vector<vec3>& vertices, const std::vector<int>& indices,
                              const NavBakeSettings& settings, const std::vector<JumpLink>& links) {
    clear();
    NavBakeResult result = NavMeshBuilder::bake(vertices, indices, settings, links);
    warnings_ = std::move(result.warnings);
    status_ = result.status;
    if (!result) return status_;
    mesh_ = std::move(result.mesh);
    // Sized for everyone up front: 50 agents get 128 places, 200 get 200. If this fails, crowd_ is
    // null, the joins below return at once and status_ holds the failure.
    buildCrowd(std::max(kInitialCapacity, int(agents_.size())));
    for (NavMeshAgent* a : agents_) join(*a);
    return status_;
}

void NavMeshSystem::clear() {
    bakedFrom_ = nullptr;
    bakedFromScene_ = false;
    dropCrowd();
    mesh_.reset();
    warnings_.clear();
    status_ = NavStatus::failure("no navigation mesh");
}

void NavMeshSystem::buildCrowd(int capacity) {
    // The crowd's largest radius is fixed at init, so agents already registered count too: 0.5
    // from the settings and an agent of 0.8 give 0.8.
    float maxRadius = std::max(kMinCrowdRadius, mesh_->settings().agentRadius);
    for (NavMeshAgent* a : agents_) maxRadius = std::max(maxRadius, a->radius);
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(capacity, maxRadius, mesh_->detour())) {
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        capacity_ = 0;
        status_ = NavStatus::failure("out of memory for a crowd of " + std::to_string(capacity) + " agents");
        return;
    }
    capacity_ = capacity;
    // Fewer velocity samples than the default: a crowd of a hundred stays well inside a frame.
    dtObstacleAvoidanceParams params = *crowd_->getObstacleAvoidanceParams(0);
    params.adaptiveDivs = 5;
    params.adaptiveRings = 2;
    params.adaptiveDepth = 2;
    // Agents use slot 0, as join() zero-fills their params and leaves obstacleAvoidanceType at 0.
    crowd_->setObstacleAvoidanceParams(0, &params);
}

void NavMeshSystem::dropCrowd() {
    for (NavMeshAgent* a : agents_) a->left();
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    capacity_ = 0;
}

void NavMeshSystem::join(NavMeshAgent& agent) {
    // The reference empties once the settings are destroyed, so a leftover scene mesh is dropped
    // here, at the next join. A mesh baked from explicit triangles has no settings to lose and is
    // kept.
    if (bakedFromScene_ && !bakedFrom_) clear();
    if (!crowd_ || agent.crowdIndex_ >= 0) return;
    vec3 pos = agent.transform().position();
    float reach = std::max(1.0f, agent.radius * 2);
    // A radius of 0.5 gives a sideways reach of 1 m, 0.8 gives 1.6 m; when no point is found the
    // agent keeps its own position.
    if (auto p = mesh_->nearestPoint(pos, vec3(reach, std::max(2.0f, agent.height), reach))) pos = *p;
    dtCrowdAgentParams params{};
    params.radius = agent.radius;
    params.height = agent.height;
    params.maxAcceleration = agent.acceleration;
    params.maxSpeed = agent.speed;
    params.collisionQueryRange = agent.radius * 12;
    params.pathOptimizationRange = agent.radius * 30;
    params.separationWeight = 2;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    int idx = crowd_->addAgent(&pos.x, &params);
    if (idx < 0) {
        // Full: a crowd cannot grow in place, so build a larger one and seat everyone again.
        int wanted = capacity_ * 2;
        // This zeroes capacity_, so the doubled size is read before it: 128 gives 256.
        dropCrowd();
        buildCrowd(wanted);
        for (NavMeshAgent* a : agents_)
            if (a != &agent) join(*a);
        // The agent that triggered the growth was left out of the loop and is added last, at the
        // point found above. After a failed rebuild nobody is seated.
        if (!crowd_ || (idx = crowd_->addAgent(&pos.x, &params)) < 0) return;
    }
    agent.joined(idx);
}

void NavMeshSystem::add(NavMeshAgent& agent) {
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
    agent.system_ = this;
    join(agent);
}

void NavMeshSystem::remove(NavMeshAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) crowd_->removeAgent(agent.crowdIndex_);
    agent.left();
    std::erase(agents_, &agent);
}

int NavMeshSystem::agentsOnMesh() const {
    int n = 0;
    for (NavMeshAgent* a : agents_) n += a->isOnNavMesh();
    return n;
}

vec3 NavMeshSystem::groundPoint(vec3 meshPoint) const {
    if (!mesh_) return meshPoint;
    const float offset = mesh_->surfaceOffset();
    if (!physics_) physics_ = engine_.findSystem<PhysicsWorld>();
    if (const PhysicsWorld* world = physics_) {
        // Probe from a step's height above the mesh to as far below it: beside a curb or step
        // the mesh rises or falls early, up to a step's height off the floor it stands for.
        const float reach = mesh_->settings().agentClimb + offset;
        // With a climb of 0.4 and an offset of 0.1 the ray starts 0.5 m above the point and is 1 m
        // long.
        auto hit = world->raycast(meshPoint + vec3(0, reach, 0), vec3(0, -1, 0), 2 * reach);
        // Bodies and the player's capsule are not ground: agents would climb onto each other.
        if (hit && hit->distance > 1e-4f && !hit->rigidbody &&
            !dynamic_cast<CharacterController*>(hit->collider.get()))
            return {meshPoint.x, hit->point.y, meshPoint.z};
    }
    // Without a physics world or an accepted hit, the mesh's own offset is the estimate; no second
    // ray looks past a rejected hit.
    return meshPoint - vec3(0, offset, 0);
}

void NavMeshSystem::update(float dt) {
    if (!crowd_ || !(dt > 0)) return;
    dt = std::min(dt, kMaxStep);
    // Indexed loops re-read the size, so an agent added during one of these calls cannot
    // invalidate an iterator.
    for (size_t i = 0; i < agents_.size(); ++i) agents_[i]->beforeCrowdUpdate();
    crowd_->update(dt, nullptr);
    for (size_t i = 0; i < agents_.size(); ++i) agents_[i]->afterCrowdUpdate(dt);
}

}  // namespace tb
