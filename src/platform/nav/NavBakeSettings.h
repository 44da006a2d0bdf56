#pragma once
// How a navigation mesh is baked: the walking agent's size and the voxel grid it is measured on.

namespace tb {

struct NavBakeSettings {
    float agentRadius = 0.5f;     // metres kept clear of walls
    float agentHeight = 2.0f;     // metres of headroom an agent needs
    float agentClimb = 0.4f;      // metres of step an agent walks up
    float agentMaxSlope = 45.0f;  // degrees; steeper ground is not walkable
    float cellSize = 0.2f;        // metres, horizontal voxel size
    float cellHeight = 0.1f;      // metres, vertical voxel size
    float maxEdgeLength = 12.0f;  // metres; longer outline edges are split
    float minRegionArea = 0.16f;  // square metres; smaller isolated islands are dropped
};

}  // namespace tb
