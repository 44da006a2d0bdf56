// The world that hands sleeping objects their last box back must step exactly as Bullet's own
// world does, whatever is done to its sleepers between steps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/physics/SettledAabbWorld.h"

namespace {

using tb::SettledAabbWorld;

// A floor, a wall, a pile of boxes and an L-shaped compound, in either kind of world.
template <class World>
struct Pile {
    // The world receives pointers to the four members above it, so they must be declared, and thus
    // constructed, before it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents: the boxes are 1 m cubes, and the floor, centred at y = -1, has
    // its top at y = 0.
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)}, floor{btVector3(20, 1, 20)}, wall{btVector3(1, 3, 8)};
    btCompoundShape compound{true, 0};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    btRigidBody* add(float mass, btCollisionShape* shape, btVector3 at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        // Without a motion state the pose lives in the body alone, so it is set directly below.
        // The turn about y grows with mass: 0 for floor and wall, 0.3 rad for a box, 0.6 rad for
        // the compound.
        bodies.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia)));
        bodies.back()->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f * mass), at));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    // The order of adding fixes the indices the touches use: 0 is the floor, 1 the wall, 2 to 31
    // the boxes, 32 the compound.
    Pile() {
        compound.addChildShape(btTransform::getIdentity(), &box);
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(1, 0, 0)), &box);
        add(0, &floor, {0, -1, 0});
        add(0, &wall, {5, 3, 0});
        // Six layers of five, 1.1 m apart in height, so each starts with a 0.1 m gap and has to
        // drop and settle.
        for (int i = 0; i < 30; ++i)
            add(1, &box, {float(i % 5) * 1.2f - 3, 0.6f + float(i / 5) * 1.1f, float(i % 3) * 0.2f});
        add(2, &compound, {0, 9, 3});
    }
    // With 0 substeps allowed Bullet advances by exactly the time given, so one call is one tick
    // and no remainder carries over.
    void step() { world.stepSimulation(0.02f, 0, 0.02f); }
};

// Stricter than ==: 0.0 and -0.0 differ, and a vector's unused fourth float counts too.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every body's pose and every broadphase box, bit for bit.
template <class A, class B>
void expectSame(const Pile<A>& a, const Pile<B>& b, int tick) {
    // Pairs bodies by index, so both piles must have been filled in the same order.
    for (size_t i = 0; i < a.bodies.size(); ++i) {
        const btRigidBody &x = *a.bodies[i], &y = *b.bodies[i];
        ASSERT_TRUE(sameBits(x.getWorldTransform(), y.getWorldTransform()))
            << "body " << i << " tick " << tick;
        ASSERT_EQ(x.getActivationState(), y.getActivationState()) << "body " << i << " tick " << tick;
        const btBroadphaseProxy *px = x.getBroadphaseHandle(), *py = y.getBroadphaseHandle();
        // A body removed from its world has no proxy; both sides must then lack one, and there is
        // no box to compare.
        ASSERT_EQ(px == nullptr, py == nullptr);
        if (px) {
            ASSERT_TRUE(sameBits(px->m_aabbMin, py->m_aabbMin) && sameBits(px->m_aabbMax, py->m_aabbMax))
                << "box of body " << i << " tick " << tick;
        }
    }
}

// Things done to a body while the pile sleeps, without waking it: Bullet's world recomputes the
// box of every object each step, so each must show in the next step's box.
TEST(SettledAabbWorld, StepsAsBulletsOwnWorldWhateverIsDoneToSleepers) {
    using Touch = std::function<void(std::vector<std::unique_ptr<btRigidBody>>&, btCompoundShape&,
                                     btDiscreteDynamicsWorld&)>;
    struct Case {
        const char* name;
        // Takes the base world type, so the same touch runs on both kinds of pile.
        Touch touch;
    };
    const btTransform moved(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(-3, 0.55f, 6));
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) {}},
        {"sleeper moved", [&](auto& b, auto&, auto&) { b[5]->setWorldTransform(moved); }},
        {"sleeper's interpolated pose moved",
         [&](auto& b, auto&, auto&) { b[5]->setInterpolationWorldTransform(moved); }},
        {"compound child moved",
         [](auto&, auto& c, auto&) {
             // Changes the shape's extent while the body's own pose stays the same, so comparing
             // poses alone would not reveal it.
             c.updateChildTransform(1, btTransform(btQuaternion::getIdentity(), btVector3(0, 1.5f, 0)));
         }},
        {"sleeper removed and added back",
         [](auto& b, auto&, auto& w) {
             // Adding the body back gives it a new broadphase proxy, so nothing remembered about
             // the old one may be relied on.
             w.removeRigidBody(b[7].get());
             w.addRigidBody(b[7].get());
         }},
        {"another sleeper removed", [](auto& b, auto&, auto& w) { w.removeRigidBody(b[3].get()); }},
        {"sleeper woken", [](auto& b, auto&, auto&) { b[9]->activate(true); }},
        {"floor moved",
         [](auto& b, auto&, auto&) {
             b[0]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -1.02f, 0)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = std::make_unique<Pile<btDiscreteDynamicsWorld>>();
        auto settled = std::make_unique<Pile<SettledAabbWorld>>();
        int tick = 0;
        // 500 ticks are 10 s, time for the pile to fall and sleep; the 200 after the touch add 4
        // s.
        for (; tick < 500; ++tick) {
            plain->step();
            settled->step();
            ASSERT_NO_FATAL_FAILURE(expectSame(*plain, *settled, tick));
        }
        // Floor and wall count too: Bullet marks static bodies as sleeping when they are added, so
        // all 33 must match.
        int asleep = 0;
        for (auto& b : settled->bodies) asleep += b->getActivationState() == ISLAND_SLEEPING;
        ASSERT_EQ(asleep, int(settled->bodies.size())) << "the pile must be asleep before the touch";
        c.touch(plain->bodies, plain->compound, plain->world);
        c.touch(settled->bodies, settled->compound, settled->world);
        for (; tick < 700; ++tick) {
            plain->step();
            settled->step();
            ASSERT_NO_FATAL_FAILURE(expectSame(*plain, *settled, tick));
        }
    }
}

}  // namespace
