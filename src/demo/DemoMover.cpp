/*
 * Runs an endless coroutine that steps the object straight towards one end, counts the leg, swaps
 * ends and waits.
 */
#include "demo/DemoMover.h"

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"

namespace tb {

TB_REGISTER(DemoMover) {
    t.field("pointA", &DemoMover::pointA);
    t.field("pointB", &DemoMover::pointB);
    t.field("speed", &DemoMover::speed);
    t.field("pauseTime", &DemoMover::pauseTime);
    t.field("legs", &DemoMover::legs);
    t.method("Patrol", &DemoMover::Patrol);
}

void DemoMover::onSceneStart() {
    // Starting at pointA fits the initial towardsB_, so the first leg is a full one.
    transform().setPosition(pointA);
    startSequence(Patrol());
}

Sequence DemoMover::Patrol() {
    for (;;) {
        vec3 target = towardsB_ ? pointB : pointA;
        while (glm::distance(transform().position(), target) > 1e-4f) {
            vec3 from = transform().position();
            // The step is capped by the distance left: at speed 2 a 0.02 s frame moves 0.04, but
            // with 0.03 to go it moves 0.03 and lands on the target.
            transform().setPosition(from + clampLength(target - from, speed * engine().time.deltaTime));
            co_await NextFrame{};
        }
        ++legs;
        towardsB_ = !towardsB_;
        co_await WaitSeconds{pauseTime};
    }
}

}  // namespace tb
