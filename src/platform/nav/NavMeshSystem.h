#pragma once
// The navigation service of an engine (engine.system<NavMeshSystem>()). When a scene is
// activated it bakes the scene's static geometry with the scene's NavMeshSettings (none: no
// mesh), then keeps the crowd of agents: one crowd update per frame, after the frame steps and
// sequences, so destinations set this frame already count.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/nav/JumpLink.h"
#include "platform/nav/NavBakeSettings.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavStatus.h"

class dtCrowd;

namespace tb {

class Engine;
class NavMeshAgent;
class NavMeshSettings;
class PhysicsWorld;

class NavMeshSystem : public EngineSystem {
  public:
    explicit NavMeshSystem(Engine& engine);
    ~NavMeshSystem() override;

    void sceneActivated() override;
    void afterSequences() override;

    // Bakes the active scene's static geometry with its NavMeshSettings. Without settings the
    // mesh is dropped and agents stay where they are.
    NavStatus bakeScene();
    // Bakes explicit world-space triangles and puts every enabled agent on the new mesh. On
    // failure the previous mesh is dropped too: agents never walk a mesh of another level.
    NavStatus bake(const std::vector<vec3>& vertices, const std::vector<int>& indices,
                   const NavBakeSettings& settings, const std::vector<JumpLink>& links = {});
    void clear();

    const NavMesh* mesh() const { return mesh_.get(); }
    const NavStatus& status() const { return status_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Moves every agent by dt seconds of game time; a long frame is cut to kMaxStep so a hitch
    // does not throw agents through corners.
    void update(float dt);
    static constexpr float kMaxStep = 0.1f;  // seconds

    // Ground point under a point of the mesh: the mesh floats up to a cell height above it.
    vec3 groundPoint(vec3 meshPoint) const;

    int agentsOnMesh() const;
    dtCrowd* crowd() const { return crowd_; }

    // Enabled agents register themselves.
    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);

  private:
    void buildCrowd(int capacity);
    void dropCrowd();
    void join(NavMeshAgent& agent);

    Engine& engine_;
    // Looked up once: groundPoint runs for every agent every frame, and systems outlive the scenes.
    mutable const PhysicsWorld* physics_ = nullptr;
    std::unique_ptr<NavMesh> mesh_;
    // The settings a scene bake came from; once they are gone the mesh belongs to a level that
    // was unloaded, and agents of the next one must not be placed on it.
    Ref<NavMeshSettings> bakedFrom_;
    bool bakedFromScene_ = false;
    dtCrowd* crowd_ = nullptr;
    int capacity_ = 0;
    std::vector<NavMeshAgent*> agents_;
    NavStatus status_ = NavStatus::failure("no navigation mesh baked yet");
    std::vector<std::string> warnings_;
    std::vector<vec3> geometryVertices_;
    std::vector<int> geometryIndices_;
};

}  // namespace tb
