#pragma once
// Bullet-side state of the physics world, shared by the physics sources that implement it
// (one concern each, named beside each group of members below). Included only by them.
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/CollisionFlags.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SettledAabbWorld.h"

namespace tb {

class CharacterController;
class MeshFilter;

// What a Bullet collision object stands for; stored as its user pointer.
enum class ProxyRole : uint8_t { Static, Trigger, Dynamic, Kinematic, Character };

struct ProxyInfo {
    ProxyRole role = ProxyRole::Static;
    int layer = 0;
    uint64_t moverId = 0;  // serial of the rigid body or character it moves with; 0 when fixed
    struct ColliderProxy* collider = nullptr;  // standalone collision objects
    struct BodyProxy* body = nullptr;          // rigid bodies (compound of collider children)
};

// Parameters a shape was built from; a difference means rebuild.
struct ShapeKey {
    ColliderShape kind = ColliderShape::Box;
    vec3 center{0}, dims{0}, scale{0};
    int direction = 1;
    const Mesh* mesh = nullptr;
    bool hull = false;
    // Bit for bit, so a NaN size reads as unchanged instead of rebuilding every step. One vector
    // at a time: the key compared is fresh on the stack, and reads across two of its vectors
    // would wait for both writes.
    bool operator==(const ShapeKey& o) const {
        return kind == o.kind && direction == o.direction && mesh == o.mesh && hull == o.hull &&
               sameBits(center, o.center) && sameBits(dims, o.dims) && sameBits(scale, o.scale);
    }
    // Word by word: a memcmp call here cost more than the compare itself.
    static bool sameBits(const vec3& a, const vec3& b) {
        // memcpy, not std::bit_cast: the browser build's library has no bit_cast yet.
        std::array<uint32_t, 3> x, y;
        static_assert(sizeof x == sizeof a);
        std::memcpy(x.data(), &a, sizeof x);
        std::memcpy(y.data(), &b, sizeof y);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
    }
};

// A static mesh's triangles in Bullet's indexed form; copied, so later edits of the mesh
// cannot pull the arrays from under the shape.
struct TriangleArrays {
    std::vector<vec3> positions;  // scaled
    std::vector<int> indices;     // 3 per triangle, damaged triangles left out
    btTriangleIndexVertexArray arrays;
};

struct ColliderProxy {
    // What each sync reads of an unchanged collider comes first, so it costs a line or two.
    Collider* collider = nullptr;  // null while parked
    GameObject* go = nullptr;      // the collider's object, read beside it each sync
    // Change tracking (PhysicsWorldSync.cpp): what the last sync saw, so an unchanged collider
    // costs a few compares. Owner lookups hold until a component or a parent changes on the
    // collider's object or above it (relookSubtree).
    uint32_t seenVersion = 0;  // transform version the pose and scale were taken at
    bool built = false;
    bool trigger = false;      // isTrigger as applied
    bool ownersKnown = false;  // the lookups below are up to date
    bool relooked = false;     // looked up again since the last sync took them in
    ShapeKey key;
    BodyProxy* owner = nullptr;  // the attached rigid body's proxy, null when none is in the world
    // Placement: a child of a rigid body's compound, or a collision object of its own.
    BodyProxy* body = nullptr;
    const MeshFilter* meshFilter = nullptr;  // the sibling mesh filter (mesh colliders)
    ProxyInfo info;
    bool inWorld = false;
    bool hooksKnown = false;  // `hooks` is up to date
    bool listens = false;     // `hooks` take trigger or contact calls (counted in `listeners`)
    bool pending = false;     // waits in pendingColliders for the next sync
    uint32_t index = 0;       // place in its list (colliders or parkedColliders)
    int childIndex = -1;
    Collider* parkedFor = nullptr;  // the disabled collider this record waits for
    uint64_t serial = 0;
    std::unique_ptr<btCollisionShape> shape;  // null when the shape cannot be built (no mesh)
    std::unique_ptr<TriangleArrays> triangles;
    btTransform localPose = btTransform::getIdentity();  // child pose relative to the body
    std::unique_ptr<btCollisionObject> object;
    vec3 lastPos{NAN};
    quat lastRot{NAN, NAN, NAN, NAN};
    Rigidbody* attached = nullptr;     // the attached rigid body, in the world or not
    GameObject* bodyObject = nullptr;  // its object
    uint64_t characterMover = 0;       // serial of the character the collider moves with, or 0
    uint32_t hooks = 0;                // ComponentHook bits of the components told about its touches
};

struct BodyProxy {
    // What each sync and write-back reads of a resting body comes first.
    Rigidbody* rb = nullptr;
    GameObject* go = nullptr;  // the body's object
    ProxyInfo info;
    uint32_t childLayers = 0;  // bits of its children's layers as last synced (query pre-filter)
    bool inWorld = false;
    // Settings as applied to Bullet.
    bool kinematic = false;
    bool useGravity = true;
    bool settingsApplied = false;
    float mass = -1, drag = -1, angularDrag = -1;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;
    uint32_t seenVersion = 0;  // transform version of the pose below
    // Pose last written to the transform (dynamic) or read from it (kinematic).
    vec3 lastPos{NAN};
    quat lastRot{NAN, NAN, NAN, NAN};
    bool pending = false;  // waits in pendingBodies for the next sync
    bool direct = false;   // the only child's shape is the body's shape (no compound)
    uint32_t index = 0;    // place in its list (bodies or parkedBodies)
    int depth = 0;         // ancestors of the body's object, as last ordered
    // Held in the record, so a write-back over the bodies reads each from one place.
    std::optional<btRigidBody> body;
    struct PhysicsWorldImpl* world = nullptr;  // owner
    Rigidbody* parkedFor = nullptr;            // the disabled body this record waits for
    uint64_t serial = 0;
    std::vector<ColliderProxy*> children;
    std::vector<struct JointProxy*> joints;  // joints whose constraint is built on this body
    btCompoundShape compound{true, 0};
    btEmptyShape empty;
};

// Joint settings as applied to Bullet; a difference in the frame part means rebuild.
struct JointFrameKey {
    vec3 anchor{NAN}, axis{NAN}, swingAxis{NAN};
    bool enableCollision = false;
    bool operator==(const JointFrameKey&) const = default;
};
struct JointLimitKey {
    float limits[3] = {NAN, NAN, NAN};
    bool useLimits = false;
    bool operator==(const JointLimitKey&) const = default;
};

struct JointProxy {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;  // null while a body is missing
    BodyProxy* a = nullptr;                         // bodies the constraint is built on;
    BodyProxy* b = nullptr;                         // b is null for the world
    // Frames in body A and body B (or the world), kept while the bodies leave and come back.
    bool framesValid = false;
    bool framesToWorld = false;
    Ref<Rigidbody> framesBodyA, framesBodyB;
    btTransform frameA, frameB;
    JointFrameKey frameKey;
    JointLimitKey limitKey;
};

// Bullet's dispatcher, less the narrow phase of trigger pairs nobody hears: a trigger touch
// moves nothing and wakes nothing, so when no component on either side takes trigger calls the
// pair's contact points are not worth computing. Its first pass still runs, so manifolds are
// made (and later freed) in the same order as ever, which the solver's order depends on; only
// single convex shapes are passed over, since a compound makes and frees a manifold per part
// that meets (PhysicsWorldStep.cpp).
struct QuietTriggerDispatcher : btCollisionDispatcher {
    QuietTriggerDispatcher(btCollisionConfiguration* config, struct PhysicsWorldImpl& world);
    struct PhysicsWorldImpl& world;
};

struct PhysicsWorldImpl {
    explicit PhysicsWorldImpl(PhysicsWorld& owner, Engine& engine);
    ~PhysicsWorldImpl();

    PhysicsWorld& owner;
    Engine& engine;
    btDefaultCollisionConfiguration config;
    QuietTriggerDispatcher dispatcher{&config, *this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SettledAabbWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::array<uint32_t, 32> layerMatrix{};  // bit b of row a: layers a and b collide
    uint64_t nextSerial = 1;
    int64_t steps = 0;
    PhysicsStats stats;
    bool settingsLoaded = false;
    std::string settingsRoot;  // data folder physics.json was looked for in
    vec3 appliedGravity{NAN};

    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<JointProxy>> joints;  // declared after bodies: destroyed first
    // Records of disabled colliders and bodies, out of the Bullet world, shapes and bodies kept.
    std::vector<std::unique_ptr<ColliderProxy>> parkedColliders;
    std::vector<std::unique_ptr<BodyProxy>> parkedBodies;

    // Sleeping and change tracking (PhysicsWorldSync.cpp).
    // Bumped when colliders or bodies join or leave the world, a compound changes or listeners
    // may have: the hooks cached on collision objects (objectHooks) are taken again.
    uint64_t epoch = 1;
    std::vector<btVector3> wakeRegions;  // world boxes (min, max) whose sleeping bodies wake
    bool delivering = false;
    std::vector<std::unique_ptr<ColliderProxy>> retired;  // removed while notifications run
    // Records that joined, or whose owners changed, since the last sync: queries and body calls
    // between steps bring only these up to date (syncPending), in the order a sync meets them.
    std::vector<BodyProxy*> pendingBodies;
    std::vector<ColliderProxy*> pendingColliders;
    void markPending(BodyProxy& bp);
    void markPending(ColliderProxy& cp);
    void unmarkPending(BodyProxy& bp);
    void unmarkPending(ColliderProxy& cp);
    // The colliders on go and below it look their owners and listeners up again at their next
    // sync, before the next query too when `pend`. True when a body in the world is among them.
    bool relookSubtree(GameObject& go, bool pend);
    bool refreshOwners(ColliderProxy& cp);  // true when it looked them up again
    uint32_t listenerHooks(ColliderProxy& cp);
    // Colliders in the world whose hooks take trigger or contact calls. Every sync over all of
    // them takes their hooks in, so with none (and no touch to end) a step follows no pair.
    int listeners = 0;
    void setListens(ColliderProxy& cp, bool listens);
    uint32_t objectHooks(const btCollisionObject& o, uint64_t stamp);  // over all its colliders
    void wakeAround(const btCollisionObject& o);  // bodies touching o's box, before o goes
    void wakeRegion(const btVector3& lo, const btVector3& hi);
    void wakeBody(BodyProxy& bp);  // dynamic bodies only
    void processWakes();
    void applyGravity(BodyProxy& bp);  // Bullet resets a body's gravity when it is added
    std::vector<BodyProxy*> reshaped;  // bodies whose children moved during a sync

    // Touching pairs, keyed by collider serials (lo < hi).
    struct Pair {
        uint64_t lo = 0, hi = 0;
        ColliderProxy *pa = nullptr, *pb = nullptr;  // valid during the step that found the pair
        Ref<Collider> a, b;                          // a has serial lo
        bool trigger = false;
        uint32_t firstPoint = 0, numPoints = 0;
        bool operator<(const Pair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    };
    struct RawPoint {
        vec3 point, normal;  // normal points from b towards a
        float separation;
    };
    enum class EventKind : uint8_t { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        const Pair* pair;
    };
    std::vector<Pair> current, previous, exits;
    std::vector<RawPoint> points;
    std::vector<Event> events;
    Collision scratchCollision;

    // Settings and the layer matrix (PhysicsWorldSettings.cpp).
    void loadDefaultSettings();
    void setLayerBits(int a, int b, bool collide);  // layers 0..31
    void refilterAll();
    bool layersCollide(int a, int b) const { return (layerMatrix[size_t(a & 31)] >> (b & 31)) & 1u; }

    // Registration and pair filtering (PhysicsWorldRegistration.cpp).
    ColliderProxy* addCollider(Collider& c);
    void removeCollider(Collider& c);  // parks the record
    void dropCollider(Collider& c);    // frees a parked record
    BodyProxy* addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);  // parks the record
    void dropBody(Rigidbody& rb);    // frees a parked record
    void addObject(btCollisionObject& o, bool body);
    void removeObject(btCollisionObject& o, bool body);
    bool pairAllowed(const ProxyInfo& a, const ProxyInfo& b) const;
    // The collider a point on a collision object belongs to (compound children by index).
    ColliderProxy* resolve(const btCollisionObject* o, int childIndex) const;

    // Joints on Bullet constraints (PhysicsWorldJoints.cpp).
    void addJoint(Joint& j);
    void removeJoint(Joint& j);
    void syncJoints();  // after the bodies are synced
    // Removes the constraints built on a body about to leave the world; they are built again
    // by syncJoints once both bodies are back.
    void bodyLeaving(BodyProxy& bp);
    void removeAllJoints();

    // Shapes, compounds and mass (PhysicsWorldShapes.cpp).
    void buildShape(ColliderProxy& cp, const ShapeKey& key);
    void detach(ColliderProxy& cp);
    void rebuildCompound(BodyProxy& bp);
    void noteChildLayers(BodyProxy& bp);
    void updateMass(BodyProxy& bp);
    void applyCcd(BodyProxy& bp);

    // Syncing objects and Bullet (PhysicsWorldSync.cpp).
    // Everything, before a step or on syncTransforms.
    void sync();
    // Only what joined or changed its owners since the last sync, so queries and body calls
    // between steps see the world as of the last step plus what was switched on since.
    void syncPending();
    void finishSync(bool joints);  // compounds whose children moved, joints, wakes
    void ensureBuilt() {
        if (!pendingBodies.empty() || !pendingColliders.empty()) syncPending();
    }
    // `poses` false: a move alone waits for the next full sync.
    void syncCollider(ColliderProxy& cp, bool poses);
    void syncBody(BodyProxy& bp, bool poses);
    void syncPose(BodyProxy& bp, const Transform& tr);  // the transform moved: follow it
    void writeBack();
    void sortBodiesParentsFirst();
    bool bodyOrderDirty = true;  // a body joined or a parent changed above one since the last ordering

    // Stepping and notifications (PhysicsWorldStep.cpp).
    void step(float dt);
    // Whether the pair's narrow phase is passed over this step (QuietTriggerDispatcher).
    bool unheardTrigger(btBroadphasePair& pair);
    void collectPairs();
    void deliver();

    // The character capsule's sweep-and-slide (CharacterMotor.cpp).
    CollisionFlags moveCharacter(CharacterController& cc, vec3 displacement);
};

inline vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btVector3 toBt(vec3 v) { return {v.x, v.y, v.z}; }
inline quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btQuaternion toBt(quat q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform makeTransform(vec3 p, quat q) { return btTransform(toBt(q), toBt(p)); }

inline const ProxyInfo* infoOf(const btCollisionObject* o) {
    return o ? static_cast<const ProxyInfo*>(o->getUserPointer()) : nullptr;
}
inline const ProxyInfo* infoOf(const btBroadphaseProxy* p) {
    return p ? infoOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

// Records, their components and their objects lie apart on the heap, and a sync over all of them
// would wait on each in turn: it asks for the record a few places ahead, and for what the
// record a little nearer points at.
inline constexpr size_t kPrefetchDistance = 4;

// What a sync reads of a record or a component spans two cache lines.
inline void prefetchLines(const void* p) {
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char*>(p) + 64);
}

// A transform's version, and the object's layer after it, end it; its local pose leads it.
inline void prefetchVersion(const Transform& t) {
    __builtin_prefetch(reinterpret_cast<const char*>(&t) + sizeof(Transform) - sizeof(uint32_t));
}
inline void prefetchTransform(const Transform& t) {
    __builtin_prefetch(&t);
    prefetchVersion(t);
}

// Prefetches the record 2 * kPrefetchDistance places after i and returns the one
// kPrefetchDistance after it (fetched by now), or nullptr near the end.
template <class T>
inline const T* ahead(const std::vector<std::unique_ptr<T>>& list, size_t i) {
    if (i + 2 * kPrefetchDistance < list.size()) prefetchLines(list[i + 2 * kPrefetchDistance].get());
    return i + kPrefetchDistance < list.size() ? list[i + kPrefetchDistance].get() : nullptr;
}

// The broadphase filter that applies PhysicsWorldImpl::pairAllowed to the pairs the broadphase
// groups let through, counting them in w.stats.pairChecks.
std::unique_ptr<btOverlapFilterCallback> makePairFilter(PhysicsWorldImpl& w);

}  // namespace tb
