// Physics settings: the layer collision matrix and physics.json.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/DataError.h"
#include "platform/data/DataLibrary.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tb {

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
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    impl_->setLayerBits(a, b, collide);
    impl_->refilterAll();
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return impl_->layersCollide(a, b);
}

void PhysicsWorld::loadSettings(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw DataError(file, "", "cannot open file");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw DataError(file, "", e.what());
    }
    if (!j.is_object()) throw DataError(file, "", "expected an object");
    vec3 g = gravity;
    std::vector<std::pair<int, int>> ignore;
    for (auto& [key, v] : j.items()) {
        if (key == "gravity") {
            if (!v.is_array() || v.size() != 3)
                throw DataError(file, "/gravity", "expected an array of 3 numbers");
            for (int i = 0; i < 3; ++i) {
                if (!v[size_t(i)].is_number())
                    throw DataError(file, "/gravity/" + std::to_string(i), "expected a number");
                g[i] = v[size_t(i)].get<float>();
            }
        } else if (key == "ignore") {
            if (!v.is_array()) throw DataError(file, "/ignore", "expected an array of layer pairs");
            for (size_t i = 0; i < v.size(); ++i) {
                std::string at = "/ignore/" + std::to_string(i);
                const auto& p = v[i];
                if (!p.is_array() || p.size() != 2) throw DataError(file, at, "expected a pair of layers");
                int l[2];
                for (size_t k = 0; k < 2; ++k) {
                    if (!p[k].is_number_integer() || p[k].get<int64_t>() < 0 || p[k].get<int64_t>() > 31)
                        throw DataError(file, at + "/" + std::to_string(k), "expected a layer 0..31");
                    l[k] = p[k].get<int>();
                }
                ignore.emplace_back(l[0], l[1]);
            }
        } else {
            throw DataError(file, "/" + key, "unknown setting");
        }
    }
    gravity = g;
    impl_->layerMatrix.fill(0xffffffffu);
    for (auto [a, b] : ignore) impl_->setLayerBits(a, b, false);
    impl_->refilterAll();
}

void PhysicsWorldImpl::loadDefaultSettings() {
    std::string root = dataLibrary(engine).root;
    if (root.empty() || root == settingsRoot) return;
    settingsRoot = root;
    std::filesystem::path p = std::filesystem::path(root) / "physics.json";
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return;
    try {
        owner.loadSettings(p.string());
        settingsLoaded = true;
    } catch (const DataError& e) {
        // Bad settings keep the defaults; the message names the file and the place.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void PhysicsWorld::sceneActivated() { impl_->loadDefaultSettings(); }

}  // namespace tb
