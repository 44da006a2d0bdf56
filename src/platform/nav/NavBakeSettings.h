#pragma once
// How a navigation mesh is baked: the walking agent's size and the voxel grid it is measured on.
#include <cmath>
#include <optional>
#include <string>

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

    // Accepted ranges. Together they keep every size the bake measures in voxels (a length
    // over a cell size, an area over a cell's) far inside an int.
    static constexpr float kMinCell = 0.01f;    // metres, cellSize and cellHeight
    static constexpr float kMaxCell = 10.0f;    // metres
    static constexpr float kMaxAgent = 100.0f;  // metres, agentRadius, agentHeight and agentClimb
    static constexpr float kMaxEdge = 1000.0f;  // metres, maxEdgeLength
    static constexpr float kMaxArea = 1e4f;     // square metres, minRegionArea

    struct Problem {
        const char* field;  // the setting's name in data
        float value;
        std::string rule;  // what it must be
    };
    // The first setting outside its range, or nothing when all of them are fine.
    std::optional<Problem> problem() const {
        auto in = [](float v, float lo, float hi) { return v >= lo && v <= hi; };  // false for NaN
        auto range = [](float lo, float hi) { return "from " + num(lo) + " to " + num(hi); };
        if (!in(agentRadius, 0, kMaxAgent)) return Problem{"agentRadius", agentRadius, range(0, kMaxAgent)};
        if (!(agentHeight > 0 && agentHeight <= kMaxAgent))
            return Problem{"agentHeight", agentHeight, "above 0 and at most " + num(kMaxAgent)};
        if (!in(agentClimb, 0, kMaxAgent)) return Problem{"agentClimb", agentClimb, range(0, kMaxAgent)};
        if (!(agentMaxSlope >= 0 && agentMaxSlope < 90))
            return Problem{"agentMaxSlope", agentMaxSlope, "at least 0 and below 90 degrees"};
        if (!in(cellSize, kMinCell, kMaxCell))
            return Problem{"cellSize", cellSize, range(kMinCell, kMaxCell)};
        if (!in(cellHeight, kMinCell, kMaxCell))
            return Problem{"cellHeight", cellHeight, range(kMinCell, kMaxCell)};
        if (!in(maxEdgeLength, 0, kMaxEdge))
            return Problem{"maxEdgeLength", maxEdgeLength, range(0, kMaxEdge)};
        if (!in(minRegionArea, 0, kMaxArea))
            return Problem{"minRegionArea", minRegionArea, range(0, kMaxArea)};
        return std::nullopt;
    }

  private:
    static std::string num(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
};

}  // namespace tb
