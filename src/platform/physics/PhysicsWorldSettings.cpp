// Physics settings: the layer collision matrix and physics.json.
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/data/DataError.h"
#include "platform/data/DataFile.h"
#include "platform/data/DataLibrary.h"
#include "platform/data/FileReadContext.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

// Layer settings live in one 32-bit mask per layer, and every change ends by re-adding the
// colliders and bodies in the world so the new masks take hold. A scene activation looks for
// physics.json under the data root and passes it to the loader, which replaces the whole matrix.
// Both directions of a pair are written together, so a lookup gives the same answer whichever
// layer comes first.
void PhysicsWorldImpl::setLayerBits(int a, int b, bool collide) {
    if (collide) {
        layerMatrix[size_t(a)] |= 1u << b;
        layerMatrix[size_t(b)] |= 1u << a;
    } else {
        layerMatrix[size_t(a)] &= ~(1u << b);
        layerMatrix[size_t(b)] &= ~(1u << a);
    }
}

void PhysicsWorldImpl::refilterAll() {
    // Cached broadphase pairs were filtered with the old matrix: re-add everything.
    for (auto& cp : colliders)
        if (cp->inWorld) {
            removeObject(*cp->object, false);
            addObject(*cp->object, false);
        }
    for (auto& bp : bodies)
        if (bp->inWorld) {
            removeObject(*bp->body, true);
            addObject(*bp->body, true);
            wakeBody(*bp);  // what it rested on may no longer hold it
        }
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    // Layers index both the matrix rows and the bits of a 32-bit mask, so anything outside 0 to 31
    // would overrun the array or the shift.
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    impl_->setLayerBits(a, b, collide);
    impl_->refilterAll();
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return impl_->layersCollide(a, b);
}

void PhysicsWorld::loadSettings(const std::string& file) {
    const json j = readDataFile(file);
    FileReadContext ctx(impl_->engine, file);
    if (!j.is_object()) ctx.fail("expected an object");
    // Values gather in locals and reach the world after the whole file is read. Without a gravity
    // entry the current gravity stays.
    vec3 g = gravity;
    std::vector<std::pair<int, int>> ignore;
    for (auto& [key, v] : j.items()) {
        ReadContext::Scope at(ctx, key);
        if (key == "gravity") {
            FieldIO<vec3>::read(g, v, ctx);
        } else if (key == "ignore") {
            if (!v.is_array()) ctx.fail("expected an array of layer pairs");
            for (size_t i = 0; i < v.size(); ++i) {
                ReadContext::Scope pair(ctx, i);
                if (!v[i].is_array() || v[i].size() != 2) ctx.fail("expected a pair of layers");
                int l[2];
                for (size_t k = 0; k < 2; ++k) {
                    ReadContext::Scope layer(ctx, k);
                    l[k] = detail::readInteger(v[i][k], ctx, 0, 31);
                }
                ignore.emplace_back(l[0], l[1]);
            }
        } else {
            ctx.fail("unknown setting");
        }
    }
    gravity = g;
    // Starting from all ones drops exclusions made earlier. The pair [3, 5] then clears bit 5 of
    // row 3 and bit 3 of row 5.
    impl_->layerMatrix.fill(0xffffffffu);
    for (auto [a, b] : ignore) impl_->setLayerBits(a, b, false);
    impl_->refilterAll();
}

void PhysicsWorldImpl::loadDefaultSettings() {
    std::string root = dataLibrary(engine).root;
    // Activating again with the same root stops here, which keeps changes made in code since the
    // load.
    if (root.empty() || root == settingsRoot) return;
    settingsRoot = root;
    std::filesystem::path p = std::filesystem::path(root) / "physics.json";
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return;
    // Bad settings are a data error like any other (the scene load fails with it), never defaults.
    owner.loadSettings(p.string());
    settingsLoaded = true;
}

void PhysicsWorld::sceneActivated() { impl_->loadDefaultSettings(); }

}  // namespace tb
