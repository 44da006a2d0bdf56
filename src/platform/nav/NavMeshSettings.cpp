#include "platform/nav/NavMeshSettings.h"

#include "platform/data/Registry.h"
#include "platform/nav/NavMeshSystem.h"

namespace tb {

TB_REGISTER(JumpLink) {
    t.field("start", &JumpLink::start);
    t.field("end", &JumpLink::end);
    t.field("radius", &JumpLink::radius);
    t.field("bidirectional", &JumpLink::bidirectional);
}

TB_REGISTER(NavMeshSettings) {
    // Out-of-range sizes are refused at load, where the file and field can be named, not at the bake.
    t.check([](const NavMeshSettings& n, ReadContext& ctx) {
        if (auto p = n.bakeSettings().problem()) {
            ReadContext::Scope s(ctx, p->field);
            ctx.fail("must be " + p->rule);
        }
    });
    t.field("agentRadius", &NavMeshSettings::agentRadius);
    t.field("agentHeight", &NavMeshSettings::agentHeight);
    t.field("agentClimb", &NavMeshSettings::agentClimb);
    t.field("agentMaxSlope", &NavMeshSettings::agentMaxSlope);
    t.field("cellSize", &NavMeshSettings::cellSize);
    t.field("cellHeight", &NavMeshSettings::cellHeight);
    t.field("jumpLinks", &NavMeshSettings::jumpLinks);
}

NavBakeSettings NavMeshSettings::bakeSettings() const {
    NavBakeSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentClimb = agentClimb;
    s.agentMaxSlope = agentMaxSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    return s;
}

// The system must exist before the scene is activated, or it would miss the bake.
void NavMeshSettings::onCreate() { engine().system<NavMeshSystem>(); }

}  // namespace tb
