/*
 * Builds a fresh engine for each test around one GL context that all the fixtures derived from
 * GlScene share, so a test can assert on real pixels. SetUp gives the render system a backend that
 * draws into the context's framebuffer and adds the camera; until it has run, backend and camera
 * are null. A test then places boxes, calls render to advance one frame and copy the picture back,
 * and samples the copy with at or count.
 */
#pragma once
// A small scene drawn through the GL backend into an offscreen framebuffer: a camera at the
// origin looking along +z, and helpers to place coloured boxes and read the picture back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/GlBackend.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Offscreen.h"
#include "platform/render/RenderSystem.h"

namespace tbtest {

// A unit cube centred on the origin, with outward normals (or none, for face shading).
inline std::shared_ptr<tb::Mesh> unitCube(bool withNormals = true) {
    auto m = std::make_shared<tb::Mesh>();
    m->submeshes.emplace_back();
    const tb::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float s : {-1.0f, 1.0f}) {
            // The axes are taken in cyclic order, so u cross v points along +axes[a] whatever s
            // is: for a = 0, y cross z is +x. On the faces with s = -1 that is inward, which is
            // why their indices run the other way below.
            tb::vec3 n = axes[a] * s, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            auto base = uint32_t(m->positions.size());
            for (auto [du, dv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
                // Each face gets its own four vertices, 24 in all, so that a corner can carry a
                // different normal on each of its three faces.
                m->positions.push_back(0.5f * (n + u * float(du) + v * float(dv)));
                if (withNormals) m->normals.push_back(n);
            }
            // Counter-clockwise round the outward normal, as the primitives are wound.
            if (s > 0)
                m->submeshes[0].insert(m->submeshes[0].end(),
                                       {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                m->submeshes[0].insert(m->submeshes[0].end(),
                                       {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    return m;
}

struct Rgba {
    int r, g, b, a;
};

class GlScene : public ::testing::Test {
  protected:
    static constexpr int kW = 160, kH = 120;
    static inline std::unique_ptr<tb::OffscreenContext> context;
    static inline std::string contextError;

    static void SetUpTestSuite() {
        // A failed attempt leaves the pointer null and its reason in contextError, and the next
        // suite tries again.
        if (!context) context = tb::OffscreenContext::create(kW, kH, &contextError);
    }

    tb::Engine engine;
    tb::GlBackend* backend = nullptr;
    tb::Camera* camera = nullptr;
    std::shared_ptr<tb::Mesh> cube = unitCube();

    void SetUp() override {
        // The skip returns from this function only. A derived SetUp carries on after calling it
        // and must check backend or IsSkipped before touching the camera.
        if (!context) GTEST_SKIP() << "no EGL device for offscreen GL: " << contextError;
        context->makeCurrent();
        context->resize(kW, kH);
        engine.screenWidth = kW;
        engine.screenHeight = kH;
        auto gl = std::make_unique<tb::GlBackend>();
        gl->setOutput(context->framebuffer());
        // Taken before the move below empties gl; the render system owns the backend from then on.
        backend = gl.get();
        engine.system<tb::RenderSystem>().setBackend(std::move(gl));
        tb::GameObject* cam = engine.createObject("Camera");
        cam->tag = "MainCamera";
        camera = cam->addComponent<tb::Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
    }

    tb::GameObject* box(tb::vec3 position, tb::Color color, tb::vec3 scale = tb::vec3(1)) {
        tb::GameObject* go = engine.createObject("Box");
        go->transform().setPosition(position);
        go->transform().setLocalScale(scale);
        go->addComponent<tb::MeshFilter>()->setMesh(cube);
        go->addComponent<tb::MeshRenderer>()->material().color = color;
        return go;
    }

    std::vector<uint8_t> render() {
        engine.frame(1 / 60.0f);
        return backend->readPixels(kW, kH);
    }

    // x, y from the bottom-left.
    static Rgba at(const std::vector<uint8_t>& px, int x, int y) {
        // Four bytes a pixel, rows from the bottom: x 2, y 1 starts at byte (160 + 2) * 4 = 648.
        // Nothing checks the range, so x must stay within 0..159 and y within 0..119.
        const uint8_t* p = &px[(size_t(y) * kW + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    template <class Pred>
    static int count(const std::vector<uint8_t>& px, Pred pred) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += pred(at(px, x, y));
        return n;
    }
    static bool isRed(Rgba c) { return c.r > 100 && c.g < 30 && c.b < 30; }
};

}  // namespace tbtest
