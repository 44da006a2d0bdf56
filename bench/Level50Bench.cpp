// A whole frame of level 1 crowded with enemies: gunners and mellers chasing and attacking the
// player, a fifth of them already dead and lying as ragdolls, 100 loose crates and barrels, and
// the player running a circle with the gun held on fire (grapple search, slope ray and gun ray
// every frame). Frames run through Engine::frame at 1/60 s on the null backends; each is timed on
// its own for the mean and the 99th percentile against the 16.7 ms budget. The scene is
// CrowdedLevel's, which the browser build's frame benchmark (WebPageBench) runs too.
//
// The physics part (the engine's physics ticks) and the navigation part (the crowd update) are
// timed inside the frame by marker systems placed round PhysicsWorld and NavMeshSystem in the
// frame's system order. Their bare-library references run in the same process, in batches that
// alternate with the project's: a bare Bullet world holding the same bodies, triggers and joints
// with the kinematic ones replayed from the project's poses, stepped on the same ticks; and a bare
// Detour crowd of the same living agents with the same settings sent after the player.
//
// Counters, with e50_ and e100_ in front: mean_pct and p99_pct (share of the 16.7 ms budget),
// physics_us / physics_ref_us / physics_ratio and nav_us / nav_ref_us / nav_ratio per frame,
// rest_us (the frame less those two parts), attacks, player hits and gun shots per second, the
// agents moving faster than 0.5 m/s, living and dead enemies, loose props, heap allocations per
// frame, from the round with the median mean frame time; ratio_100_50 compares the two mean frame
// times (median over the rounds, with the lowest and highest), ref_physics_100_50, ref_nav_100_50
// and ref_100_50 the bare references' growth, engine_100_50 that of the engine's physics and
// navigation parts. The two sizes run one after the other in each round (the game reaches its
// engine through a process-wide current engine, so two cannot interleave).
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BareBroadphase.h"
#include "CrowdedLevel.h"
#include "input/AllocationCounter.h"
#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "player/PlayerController.h"

namespace {

using namespace tb;
using Clock = std::chrono::steady_clock;

constexpr float kFrameTime = tbbench::CrowdedLevel::kFrameTime;
constexpr double kBudget = 1.0 / 60.0;  // seconds of one frame
constexpr int kBatch = 60;              // frames per batch: project and reference alternate
constexpr int kBatches = 10;
constexpr int kRounds = 3;  // both sizes measured in turn this often

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
btTransform bt(vec3 p, quat q) { return btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(p)); }

// Where each timed part of the frame starts and what it added up to, in seconds.
struct Stopwatch {
    Clock::time_point physicsFrom, navFrom;
    double physics = 0, nav = 0;
};
// Placed before PhysicsWorld, between it and NavMeshSystem, and after NavMeshSystem.
template <int Slot>
class Marker : public EngineSystem {
  public:
    explicit Marker(Engine& engine) : watch_(engine.extension<Stopwatch>()) {}
    void physicsTick(float) override {
        if constexpr (Slot == 0) watch_.physicsFrom = Clock::now();
        if constexpr (Slot == 1) watch_.physics += since(watch_.physicsFrom);
    }
    void afterSequences() override {
        if constexpr (Slot == 1) watch_.navFrom = Clock::now();
        if constexpr (Slot == 2) watch_.nav += since(watch_.navFrom);
    }

  private:
    Stopwatch& watch_;
};

void markedSystems(Engine& engine) {
    engine.system<Marker<0>>();
    engine.system<PhysicsWorld>();
    engine.system<Marker<1>>();
    engine.system<NavMeshSystem>();
    engine.system<Marker<2>>();
}

using Counts = tbbench::CrowdCounts;

// The crowded level with the markers round its physics and navigation.
struct Game : tbbench::CrowdedLevel {
    explicit Game(int enemies) : CrowdedLevel(enemies, markedSystems) {}
    Stopwatch& watch = engine.extension<Stopwatch>();
};

// What the references replay of one project frame: the ticks it stepped, the poses of every
// body that follows its transform (kinematic limbs, triggers, the character capsule) at the
// frame's end, and where the player stood.
struct FrameRecord {
    int ticks = 0;
    vec3 player{0};
    std::vector<btTransform> poses;
};

// The scene's colliders, bodies and joints in a bare Bullet world, read from the engine after
// the warm-up. Dynamic bodies simulate on their own from there; the rest follow the replay.
class BarePhysics {
  public:
    BarePhysics(Engine& engine) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        world_.getPairCache()->setOverlapFilterCallback(&filter_);
        const PhysicsWorld& physics = engine.system<PhysicsWorld>();
        for (Collider* c : engine.findComponents<Collider>()) {
            if (!c->enabled()) continue;
            std::unique_ptr<btCollisionShape> shape = shapeOf(*c);
            if (!shape) continue;
            // Offset shapes go in a compound; the rest are used directly, as a bare world would.
            btCollisionShape* used = shape.get();
            if (const vec3 centre = centreOf(*c); centre != vec3(0)) {
                auto compound = std::make_unique<btCompoundShape>();
                compound->addChildShape(btTransform(btQuaternion::getIdentity(), bt(centre)), shape.get());
                used = compound.get();
                compounds_.push_back(std::move(compound));
            }
            shapes_.push_back(std::move(shape));
            const Transform& t = c->transform();
            const int layer = c->gameObject().layer();
            int mask = 0;
            for (int b = 0; b < 32; ++b) mask |= physics.layersCollide(layer, b) ? int(1u << b) : 0;
            Rigidbody* rb = c->attachedRigidbody();
            const bool follows =
                c->isTrigger || c->shapeKind() == ColliderShape::Character || (rb && rb->isKinematic);
            const float mass = rb && !follows ? rb->mass : 0;
            btVector3 inertia(0, 0, 0);
            if (mass > 0) used->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, used, inertia);
            ci.m_startWorldTransform = bt(t.position(), t.rotation());
            if (rb) {
                ci.m_linearDamping = std::clamp(rb->drag * 0.02f, 0.0f, 1.0f);
                ci.m_angularDamping = std::clamp(rb->angularDrag * 0.02f, 0.0f, 1.0f);
            }
            auto body = std::make_unique<btRigidBody>(ci);
            body->setUserIndex(c->isTrigger ? kTrigger : follows ? kFollower : rb ? kDynamic : kStatic);
            if (follows) {
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                                        (c->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
                body->setActivationState(DISABLE_DEACTIVATION);
                followers_.push_back(body.get());
                followed_.push_back(&c->transform());
            } else if (rb) {
                body->setLinearVelocity(bt(rb->velocity()));
                body->setAngularVelocity(bt(rb->angularVelocity()));
                if (rb->isSleeping()) body->setActivationState(ISLAND_SLEEPING);
            }
            world_.addRigidBody(body.get(), int(1u << layer), mask);
            if (rb && !follows) bodyOf_.push_back({rb, body.get()});
            bodies_.push_back(std::move(body));
        }
        for (CharacterJoint* j : engine.findComponents<CharacterJoint>()) addJoint(*j);
    }
    ~BarePhysics() {
        for (auto& j : joints_) world_.removeConstraint(j.get());
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
    }
    // Poses of the bodies that follow their transforms, in the order the replay sets them.
    void record(std::vector<btTransform>& out) const {
        out.resize(followed_.size());
        for (size_t i = 0; i < followed_.size(); ++i)
            out[i] = bt(followed_[i]->position(), followed_[i]->rotation());
    }
    // The frame's ticks: poses in, one step each, then the touching pairs read out as the
    // engine's trigger and contact reports are.
    void step(const FrameRecord& f) {
        for (int t = 0; t < f.ticks; ++t) {
            for (size_t i = 0; i < followers_.size(); ++i) followers_[i]->setWorldTransform(f.poses[i]);
            world_.stepSimulation(0.02f, 0, 0.02f);
            for (int m = 0; m < dispatcher_.getNumManifolds(); ++m) {
                const btPersistentManifold* pm = dispatcher_.getManifoldByIndexInternal(m);
                for (int p = 0; p < pm->getNumContacts(); ++p)
                    touching_ += pm->getContactPoint(p).getDistance() <= 0.001f;
            }
        }
    }
    size_t bodies() const { return bodies_.size(); }
    size_t joints() const { return joints_.size(); }
    int64_t touching() const { return touching_; }

  private:
    enum Role { kStatic, kFollower, kDynamic, kTrigger };
    // The layer masks, and the pairs a bare world would skip too: nothing moving, or two
    // solids of which neither is dynamic.
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            const int a = static_cast<btCollisionObject*>(p0->m_clientObject)->getUserIndex();
            const int b = static_cast<btCollisionObject*>(p1->m_clientObject)->getUserIndex();
            if (a == kTrigger || b == kTrigger) return a != kStatic && b != kStatic;
            return a == kDynamic || b == kDynamic;
        }
    };

    static vec3 centreOf(const Collider& c) {
        const vec3 s = c.transform().lossyScale();
        if (auto* b = dynamic_cast<const BoxCollider*>(&c)) return b->center * s;
        if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) return sp->center * s;
        if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) return cap->center * s;
        if (auto* ch = dynamic_cast<const CharacterController*>(&c)) return ch->center;
        return vec3(0);
    }
    static std::unique_ptr<btCollisionShape> shapeOf(const Collider& c) {
        const vec3 s = glm::abs(c.transform().lossyScale());
        if (auto* b = dynamic_cast<const BoxCollider*>(&c))
            return std::make_unique<btBoxShape>(bt(b->size * s * 0.5f));
        if (auto* sp = dynamic_cast<const SphereCollider*>(&c))
            return std::make_unique<btSphereShape>(sp->radius * std::max({s.x, s.y, s.z}));
        if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
            const float r = cap->radius * std::max(s.x, s.z);
            return std::make_unique<btCapsuleShape>(r, std::max(cap->height * s.y - 2 * r, 0.0f));
        }
        if (auto* ch = dynamic_cast<const CharacterController*>(&c))
            return std::make_unique<btCapsuleShape>(ch->radius, std::max(ch->height - 2 * ch->radius, 0.0f));
        return nullptr;
    }
    btRigidBody* bodyFor(const Rigidbody* rb) const {
        for (auto& [from, to] : bodyOf_)
            if (from == rb) return to;
        return nullptr;
    }
    // The joint's frames taken from the bodies' current poses, as the engine takes them.
    void addJoint(const CharacterJoint& j) {
        btRigidBody* a = bodyFor(j.gameObject().getComponent<Rigidbody>());
        btRigidBody* b = bodyFor(j.connectedBody.get());
        if (!a || !b) return;
        btVector3 x = bt(glm::normalize(j.axis)), sw = bt(j.swingAxis);
        sw -= x * x.dot(sw);
        const btVector3 z = sw.normalized(), y = z.cross(x);
        const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
        const btTransform frameA(basis, bt(j.anchor * j.transform().lossyScale()));
        const btTransform frameB = b->getWorldTransform().inverse() * a->getWorldTransform() * frameA;
        auto c = std::make_unique<btConeTwistConstraint>(*a, *b, frameA, frameB);
        c->setLimit(glm::radians(j.swing1Limit), glm::radians(j.swing2Limit), glm::radians(j.twistLimit));
        world_.addConstraint(c.get(), true);
        joints_.push_back(std::move(c));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    tbbench::BareBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    Filter filter_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCompoundShape>> compounds_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btConeTwistConstraint>> joints_;
    std::vector<std::pair<const Rigidbody*, btRigidBody*>> bodyOf_;
    std::vector<btRigidBody*> followers_;
    std::vector<const Transform*> followed_;
    int64_t touching_ = 0;
};

// The living agents on Detour alone, with the crowd settings the engine uses, each sent after
// the player and stopped at its stopping distance.
class BareCrowd {
  public:
    BareCrowd(const NavMesh& mesh, const std::vector<NavMeshAgent*>& agents) : crowd_(dtAllocCrowd()) {
        crowd_->init(std::max(int(agents.size()), 1), 0.5f, mesh.detour());
        dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        crowd_->setObstacleAvoidanceParams(0, &avoid);
        for (NavMeshAgent* a : agents) {
            dtCrowdAgentParams p{};
            p.radius = a->radius;
            p.height = a->height;
            p.maxAcceleration = a->acceleration;
            p.maxSpeed = a->speed;
            p.collisionQueryRange = a->radius * 12;
            p.pathOptimizationRange = a->radius * 30;
            p.separationWeight = 2;
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                            DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
            const vec3 at = a->transform().position();
            vec3 pos = mesh.nearestPoint(at, vec3(1, 2, 1)).value_or(at);
            crowd_->addAgent(&pos.x, &p);
            stops_.push_back(a->stoppingDistance);
        }
        requested_.assign(stops_.size(), vec3(1e9f));
    }
    ~BareCrowd() { dtFreeCrowd(crowd_); }
    void step(const FrameRecord& f) {
        const vec3 reach{2, 4, 2};
        vec3 goal = f.player;
        dtPolyRef ref = 0;
        crowd_->getNavMeshQuery()->findNearestPoly(&f.player.x, &reach.x, crowd_->getFilter(0), &ref,
                                                   &goal.x);
        for (int i = 0; i < int(stops_.size()); ++i) {
            const dtCrowdAgent* ag = crowd_->getAgent(i);
            const vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
            if (glm::distance(at, goal) <= stops_[size_t(i)]) {
                if (ag->targetState != DT_CROWDAGENT_TARGET_NONE) crowd_->resetMoveTarget(i);
                requested_[size_t(i)] = vec3(1e9f);
            } else if (ref && glm::distance(requested_[size_t(i)], goal) > NavMeshAgent::kRetargetDistance) {
                crowd_->requestMoveTarget(i, ref, &goal.x);
                requested_[size_t(i)] = goal;
            }
        }
        crowd_->update(kFrameTime, nullptr);
    }
    int moving() const {
        int k = 0;
        for (int i = 0; i < int(stops_.size()); ++i) k += dtVlen(crowd_->getAgent(i)->vel) > 0.5f;
        return k;
    }

  private:
    dtCrowd* crowd_;
    std::vector<float> stops_;
    std::vector<vec3> requested_;
};

struct Figures {
    double mean = 0, p99 = 0;             // seconds per frame
    double physics = 0, barePhysics = 0;  // seconds per frame
    double nav = 0, bareNav = 0;          // seconds per frame
    Counts counts;
    int frames = 0, living = 0, dead = 0, props = 0, bareMoving = 0;
    size_t bareBodies = 0, bareJoints = 0;
    double contactsPerTick = 0;  // touching contact points in the bare world
    int64_t allocations = 0;     // heap allocations over the project's frames
};

// Alternating batches: kBatch project frames, each timed on its own, then the references
// replaying the same kBatch frames.
Figures measure(int enemies) {
    Game game(enemies);
    const NavMesh* mesh = game.engine.system<NavMeshSystem>().mesh();
    BarePhysics physics(game.engine);
    BareCrowd crowd(*mesh, game.agents);
    std::vector<FrameRecord> records(kBatch);
    std::vector<double> frameTimes;
    frameTimes.reserve(kBatch * kBatches);
    Figures f;
    int64_t totalTicks = 0;
    for (int b = 0; b < kBatches; ++b) {
        for (FrameRecord& r : records) {
            const int64_t ticks = game.engine.system<PhysicsWorld>().stepCount();
            const double physicsBefore = game.watch.physics, navBefore = game.watch.nav;
            tbtest::AllocationCount allocations;
            const auto t0 = Clock::now();
            game.step(&f.counts);
            frameTimes.push_back(since(t0));
            allocations.stop();
            f.allocations += allocations.allocations();
            f.physics += game.watch.physics - physicsBefore;
            f.nav += game.watch.nav - navBefore;
            r.ticks = int(game.engine.system<PhysicsWorld>().stepCount() - ticks);
            totalTicks += r.ticks;
            r.player = game.player->transform().position();
            physics.record(r.poses);
        }
        for (const FrameRecord& r : records) {
            auto t0 = Clock::now();
            physics.step(r);
            f.barePhysics += since(t0);
            t0 = Clock::now();
            crowd.step(r);
            f.bareNav += since(t0);
        }
    }
    f.frames = int(frameTimes.size());
    const double n = f.frames;
    for (double* v : {&f.physics, &f.barePhysics, &f.nav, &f.bareNav}) *v /= n;
    for (double t : frameTimes) f.mean += t / n;
    std::sort(frameTimes.begin(), frameTimes.end());
    f.p99 = frameTimes[std::min(frameTimes.size() - 1, size_t(0.99 * n))];
    f.living = game.livingEnemies();
    f.dead = game.deadEnemies();
    f.props = game.looseProps();
    f.bareMoving = crowd.moving();
    f.contactsPerTick = double(physics.touching()) / double(std::max(totalTicks, int64_t(1)));
    f.bareBodies = physics.bodies();
    f.bareJoints = physics.joints();
    return f;
}

void report(benchmark::State& state, const std::string& prefix, const Figures& f) {
    auto& c = state.counters;
    c[prefix + "mean_pct"] = 100 * f.mean / kBudget;
    c[prefix + "p99_pct"] = 100 * f.p99 / kBudget;
    c[prefix + "physics_us"] = f.physics * 1e6;
    c[prefix + "physics_ref_us"] = f.barePhysics * 1e6;
    c[prefix + "physics_ratio"] = f.barePhysics > 0 ? f.physics / f.barePhysics : 0;
    c[prefix + "nav_us"] = f.nav * 1e6;
    c[prefix + "nav_ref_us"] = f.bareNav * 1e6;
    c[prefix + "nav_ratio"] = f.bareNav > 0 ? f.nav / f.bareNav : 0;
    c[prefix + "rest_us"] = (f.mean - f.physics - f.nav) * 1e6;  // game steps, animation, queries
    c[prefix + "ref_contacts_per_tick"] = f.contactsPerTick;
    c[prefix + "allocs_per_frame"] = double(f.allocations) / f.frames;
    c[prefix + "attacks_per_s"] = f.counts.attacks * 60.0 / f.frames;
    c[prefix + "player_hits_per_s"] = f.counts.playerHits * 60.0 / f.frames;
    c[prefix + "shots_per_s"] = f.counts.shots * 60.0 / f.frames;
    c[prefix + "moving_agents"] = double(f.counts.moving) / f.frames;
    c[prefix + "ref_moving_agents"] = f.bareMoving;
    c[prefix + "living"] = f.living;
    c[prefix + "dead"] = f.dead;
    c[prefix + "props"] = f.props;
    c[prefix + "ref_bodies"] = double(f.bareBodies);
    c[prefix + "ref_joints"] = double(f.bareJoints);
}

// The median of a few values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The figures of the round whose mean frame time is the median.
const Figures& medianRound(const std::vector<Figures>& rounds) {
    std::vector<const Figures*> order;
    for (const Figures& f : rounds) order.push_back(&f);
    std::sort(order.begin(), order.end(),
              [](const Figures* a, const Figures* b) { return a->mean < b->mean; });
    return *order[order.size() / 2];
}

// Both sizes in one run, in turn for a few rounds, so each 100/50 ratio comes from the same
// machine state; on a machine shared with other work the medians are reported.
void BM_LevelFrame50And100Enemies(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Figures> fifty, hundred;
        std::vector<double> frame, refPhysics, refNav, ref, engine;
        for (int r = 0; r < kRounds; ++r) {
            const Figures& a = fifty.emplace_back(measure(50));
            const Figures& b = hundred.emplace_back(measure(100));
            frame.push_back(b.mean / a.mean);
            refPhysics.push_back(b.barePhysics / a.barePhysics);
            refNav.push_back(b.bareNav / a.bareNav);
            ref.push_back((b.barePhysics + b.bareNav) / (a.barePhysics + a.bareNav));
            engine.push_back((b.physics + b.nav) / (a.physics + a.nav));
        }
        report(state, "e50_", medianRound(fifty));
        report(state, "e100_", medianRound(hundred));
        state.counters["ratio_100_50"] = median(frame);
        state.counters["ratio_100_50_min"] = *std::min_element(frame.begin(), frame.end());
        state.counters["ratio_100_50_max"] = *std::max_element(frame.begin(), frame.end());
        // How the bare libraries alone grow from 50 to 100 enemies on the same scenes: the floor
        // under ratio_100_50 where their parts dominate the frame.
        state.counters["ref_physics_100_50"] = median(refPhysics);
        state.counters["ref_nav_100_50"] = median(refNav);
        state.counters["ref_100_50"] = median(ref);
        state.counters["engine_100_50"] = median(engine);
        state.SetIterationTime(medianRound(fifty).mean);
    }
}
BENCHMARK(BM_LevelFrame50And100Enemies)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
