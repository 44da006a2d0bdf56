// Static mesh colliders are built from the mesh's own index arrays.
#include <btBulletCollisionCommon.h>

#include <cstring>

#include "physics/PhysicsFixture.h"
#include "platform/geometry/MeshFilter.h"

namespace tbtest {

// A bumpy 8 x 8 grid split over two submeshes, with one damaged triangle and a stray index.
std::shared_ptr<Mesh> bumpyGrid() {
    // Nine corners a side make 81 positions and 8 x 8 cells, centred on the origin in x and z.
    auto m = std::make_shared<Mesh>();
    const int n = 9;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            m->positions.push_back({float(x) - 4, 0.3f * std::sin(float(x) * 1.3f + float(z)), float(z) - 4});
    m->submeshes.resize(2);
    for (int z = 0; z < n - 1; ++z)
        for (int x = 0; x < n - 1; ++x) {
            // Cell x = 2, z = 3 has a = 29, b = 30, c = 38, d = 39 and gives the triangles (29,
            // 38, 30) and (30, 38, 39), both wound to face up. Rows 0 to 3 go to the first
            // submesh, rows 4 to 7 to the second.
            uint32_t a = uint32_t(z * n + x), b = a + 1, c = a + n, d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d}) m->submeshes[z < 4 ? 0 : 1].push_back(i);
        }
    // The second submesh holds 192 indices by now, a multiple of three, so 0, 1, 999 form a
    // triangle of their own and 5 is left over. Index 999 lies past the 81 positions.
    for (uint32_t i : {0u, 1u, 999u, 5u}) m->submeshes[1].push_back(i);  // damaged, then incomplete
    return m;
}

// The welded triangle list the collider was once built from, in bare Bullet.
struct WeldedReference {
    // Construction follows declaration order: the dispatcher takes the address of config, and the
    // world takes the addresses of all three members above it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btTriangleMesh triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;

    WeldedReference(const Mesh& m, vec3 scale, vec3 pos, quat rot) {
        size_t n = m.positions.size();
        for (auto& sub : m.submeshes)
            for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                if (sub[i] >= n || sub[i + 1] >= n || sub[i + 2] >= n) continue;
                // Scale is baked into the vertices because the transform set below carries
                // rotation and position alone.
                auto at = [&](uint32_t k) { return toBt(m.positions[k] * scale); };
                // The last argument makes Bullet reuse an equal vertex already in the list, which
                // is the welding.
                triangles.addTriangle(at(sub[i]), at(sub[i + 1]), at(sub[i + 2]), true);
            }
        shape = std::make_unique<btBvhTriangleMeshShape>(&triangles, true);
        object.setCollisionShape(shape.get());
        object.setWorldTransform(btTransform(toBt(rot), toBt(pos)));
        world.addCollisionObject(&object);
    }
    static btVector3 toBt(vec3 v) { return {v.x, v.y, v.z}; }
    static btQuaternion toBt(quat q) { return {q.x, q.y, q.z, q.w}; }
};

// Stricter than ==, since 0.0f and -0.0f differ here.
bool sameBits(vec3 a, vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using PhysicsMeshCollider = PhysicsFixture;

TEST_F(PhysicsMeshCollider, RaysMeetItExactlyAsTheWeldedTriangleListAndItOutlivesMeshEdits) {
    struct Case {
        const char* name;
        vec3 scale;
    };
    const Case cases[] = {{"unscaled", vec3(1)}, {"scaled", {2, 1, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = bumpyGrid();
        // The first case's collider is still in the shared world, so the second stands 30 units
        // away, out of reach of its rays.
        vec3 pos{30 * float(&c - cases), 1, 0};
        quat rot = glm::angleAxis(0.5f, kUp);
        GameObject* go = object("Level", pos);
        go->transform().setRotation(rot);
        go->transform().setLocalScale(c.scale);
        go->addComponent<MeshFilter>()->setMesh(mesh);
        go->addComponent<MeshCollider>();
        WeldedReference ref(*mesh, c.scale, pos, rot);
        int hits = 0;
        for (int i = 0; i < 400; ++i) {
            // A 20 x 20 grid of rays, 0.5 apart, starting 5 above the object. Some pass outside
            // the mesh, and both sides must agree on those misses too.
            vec3 from = pos + vec3(float(i % 20) * 0.5f - 5, 5, float(i / 20) * 0.5f - 5);
            auto hit = world.raycast(from, {0, -1, 0}, 10);
            btVector3 a = WeldedReference::toBt(from), b = WeldedReference::toBt(from + vec3(0, -10, 0));
            btCollisionWorld::ClosestRayResultCallback expected(a, b);
            ref.world.rayTest(a, b, expected);
            ASSERT_EQ(hit.has_value(), expected.hasHit()) << "ray " << i;
            if (!hit) continue;
            ++hits;
            const btVector3& p = expected.m_hitPointWorld;
            const btVector3& nrm = expected.m_hitNormalWorld;
            EXPECT_TRUE(sameBits(hit->point, vec3(p.x(), p.y(), p.z()))) << "ray " << i;
            EXPECT_TRUE(sameBits(hit->normal, glm::normalize(vec3(nrm.x(), nrm.y(), nrm.z()))))
                << "ray " << i;
        }
        // Without this, two worlds that both missed everything would pass.
        EXPECT_GT(hits, 100) << "the rays do cross the mesh";
        // Editing the mesh in place leaves the built collider whole.
        auto probe = world.raycast(pos + vec3(0, 5, 0), {0, -1, 0}, 10);
        mesh->positions.clear();
        // clear() alone may leave the old values in the buffer, where a collider still pointing at
        // them would seem to work.
        mesh->positions.shrink_to_fit();
        mesh->submeshes.clear();
        auto again = world.raycast(pos + vec3(0, 5, 0), {0, -1, 0}, 10);
        ASSERT_TRUE(probe && again);
        EXPECT_EQ(again->point, probe->point);
    }
}

}  // namespace tbtest
