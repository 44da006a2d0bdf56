#pragma once
// A polyline drawn as a flat ribbon facing the camera (the grapple rope).
#include <algorithm>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class LineRenderer : public Component {
  public:
    std::vector<vec3> positions;
    float width = 0.05f;  // world units
    Color color{1, 1, 1, 1};
    bool useWorldSpace = true;  // otherwise points are local to the object

    // A rope or trail never needs more; a runaway count from data must not take the memory.
    static constexpr int maxPositions = 65536;

    int positionCount() const { return int(positions.size()); }
    // Keeps the storage, so resizing every frame does not allocate once it has grown.
    void setPositionCount(int n) { positions.resize(size_t(std::clamp(n, 0, maxPositions))); }
    void setPosition(int i, vec3 p) {
        if (i >= 0 && i < positionCount()) positions[size_t(i)] = p;
    }
    vec3 getPosition(int i) const { return i >= 0 && i < positionCount() ? positions[size_t(i)] : vec3(0); }
    // The point in world space.
    vec3 worldPosition(int i) const;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace tb
