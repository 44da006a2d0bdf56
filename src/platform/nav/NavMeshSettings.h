#pragma once
// Per-scene bake parameters of the navigation mesh and its jump links. One per scene; a scene
// without one has no navigation mesh.
#include <vector>

#include "platform/core/Component.h"
#include "platform/nav/JumpLink.h"
#include "platform/nav/NavBakeSettings.h"

namespace tb {

class NavMeshSettings : public Component {
  public:
    float agentRadius = 0.5f;     // metres kept clear of walls
    float agentHeight = 2.0f;     // metres of headroom
    float agentClimb = 0.4f;      // metres of step walked up
    float agentMaxSlope = 45.0f;  // degrees
    float cellSize = 0.2f;        // metres, horizontal voxel size
    float cellHeight = 0.1f;      // metres, vertical voxel size
    std::vector<JumpLink> jumpLinks;

    NavBakeSettings bakeSettings() const;
    void onCreate() override;
};

}  // namespace tb
