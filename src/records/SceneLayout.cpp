/*
 * Registers the two build indices as data fields and checks that they form a non-empty range
 * inside the build list.
 */
#include "records/SceneLayout.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(SceneLayout) {
    t.field("firstLevel", &SceneLayout::firstLevel);
    t.field("lastLevel", &SceneLayout::lastLevel);
    t.check([](const SceneLayout& l, ReadContext& ctx) {
        if (l.firstLevel < 0) {
            ReadContext::Scope s(ctx, "firstLevel");
            ctx.fail("the first level's build index is 0 or more");
        }
        const int scenes = ctx.engine.scenes.sceneCountInBuildSettings();
        // With 5 scenes and firstLevel 2, lastLevel may be 2 to 4. The bare default, the largest
        // int, fails here, so data must supply lastLevel.
        if (l.lastLevel < l.firstLevel || l.lastLevel >= scenes) {
            ReadContext::Scope s(ctx, "lastLevel");
            ctx.fail("the last level's build index is from firstLevel (" + std::to_string(l.firstLevel) +
                     ") to the build list's last (" + std::to_string(scenes - 1) + ")");
        }
    });
}

}  // namespace tb
