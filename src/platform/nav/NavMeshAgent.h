#pragma once
// Moves its object over the navigation mesh towards a destination, as one member of the
// scene's crowd: steers round walls and other agents, crosses jump links, brakes so it comes
// to rest within stoppingDistance. Switched off, it leaves the crowd and stands still.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

struct dtCrowdAgent;

namespace tb {

class NavMeshSystem;

class NavMeshAgent : public Component {
  public:
    float speed = 3.5f;           // metres per second, top speed
    float acceleration = 8.0f;    // metres per second squared, for speeding up and braking
    float angularSpeed = 120.0f;  // degrees per second the object turns towards its velocity
    float stoppingDistance = 0;   // metres from the destination at which it comes to rest
    float radius = 0.5f;          // metres
    float height = 2.0f;          // metres
    bool isStopped = false;       // keeps the path but brakes to a halt
    bool updateRotation = true;   // turn the object to face where it moves

    // The point it is heading for (the requested point until the mesh has placed it).
    vec3 destination() const { return destination_; }
    // False when no mesh lies near the target, or the agent is not on a mesh; the target is
    // still kept and tried again when the agent joins a mesh.
    bool setDestination(vec3 target);
    void resetPath();
    // Puts the agent at a point of the mesh at once; false when no mesh lies near it.
    bool warp(vec3 position);

    vec3 velocity() const { return velocity_; }
    // Overrides the current velocity (a shove); steering takes over again from there.
    void setVelocity(vec3 v);
    // The next corner of the path, or the far end of the jump link being crossed.
    vec3 steeringTarget() const { return steering_; }
    bool isOnOffMeshLink() const { return offMesh_; }
    bool isOnNavMesh() const { return crowdIndex_ >= 0 && onMesh_; }
    // Metres along the path still to go; a lower bound while the path beyond its next corners
    // is not known yet.
    float remainingDistance() const { return remaining_; }
    bool hasPath() const { return hasDestination_ && isOnNavMesh(); }
    bool pathPending() const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

    static constexpr float kArriveTolerance = 0.05f;  // metres; the crowd's own braking never quite arrives
    static constexpr float kResumeSlack = 0.5f;       // metres pushed off the goal before walking back
    static constexpr float kMinSpeed = 0.05f;         // metres per second while braking
    static constexpr float kRetargetDistance = 0.5f;  // metres a target may move before a new path search
    static constexpr float kGroundReuseDistance =
        0.25f;  // metres walked on one flat polygon between ground probes
    static constexpr float kFlatTolerance =
        0.01f;  // metres the mesh may rise or fall and still count as flat

  private:
    friend class NavMeshSystem;
    void joined(int crowdIndex);
    void left();
    bool placeWanted();
    void retarget();
    void beforeCrowdUpdate();
    void afterCrowdUpdate(float dt);
    // The physics ground under the agent and under a corner of its path.
    vec3 groundUnder(const dtCrowdAgent& ag);
    vec3 cornerGround(vec3 corner);

    NavMeshSystem* system_ = nullptr;
    int crowdIndex_ = -1;
    bool onMesh_ = false;
    vec3 destination_{0};
    vec3 wanted_{0};  // the destination placed on the mesh
    uint32_t wantedRef_ = 0;
    vec3 requested_{0};  // the mesh point last handed to the crowd
    bool hasDestination_ = false;
    bool arrived_ = false;
    bool offMesh_ = false;
    vec3 velocity_{0};
    vec3 steering_{0};
    vec3 meshPosition_{0};
    // Where the ground was last probed, and how far it lay below the mesh there.
    bool groundProbed_ = false;
    vec3 groundFrom_{0};
    uint32_t groundPoly_ = 0;
    float groundDrop_ = 0;
    // Where a corner's ground was last probed, and how far it lay below the mesh there.
    bool cornerProbed_ = false;
    vec3 probedCorner_{0};
    float cornerDrop_ = 0;
    float remaining_ = 0;
};

}  // namespace tb
