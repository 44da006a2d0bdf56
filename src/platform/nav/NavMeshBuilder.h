#pragma once
// Bakes a navigation mesh from world-space triangles, with jump links between its parts.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/JumpLink.h"
#include "platform/nav/NavBakeSettings.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavStatus.h"

namespace tb {

struct NavBakeResult {
    std::unique_ptr<NavMesh> mesh;      // empty when the bake failed
    NavStatus status;                   // why there is no mesh
    std::vector<std::string> warnings;  // jump links that could not be attached
    explicit operator bool() const { return mesh != nullptr; }
};

class NavMeshBuilder {
  public:
    // Triangles are index triples into vertices, counter-clockwise seen from the walkable side
    // (floor normals up). Bad input gives a failure with a message, never a crash.
    static NavBakeResult bake(const std::vector<vec3>& vertices, const std::vector<int>& indices,
                              const NavBakeSettings& settings = {}, const std::vector<JumpLink>& links = {});

    // Cells a single bake may cover; bigger levels need a coarser cellSize.
    static constexpr long long kMaxGridCells = 16'000'000;
};

}  // namespace tb
