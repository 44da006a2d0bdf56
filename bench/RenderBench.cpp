// The renderer on Mesa offscreen (EGL surfaceless, 1280 x 720), in three parts:
//
// - Counts per scene: every scene of the build list and level 1 crowded with 50 enemies, drawn
//   through the GL backend for a second of play, then the last frame's draw calls (all passes,
//   and of them the shadow pass), triangles submitted, the meshes drawn against the live mesh
//   renderers, and the GPU memory the backend holds.
// - The lit pass of the 50-enemy frame against a bare reference in the same process, with and
//   without shadows, at render scale 1 and at the game's default of 0.5. The reference is plain
//   OpenGL without the engine: it is handed the frame's lists of visible meshes and shadow casters
//   and draws each of them with one trivial shader (position times matrix, one flat colour) and
//   one draw call per submesh, through the same passes the backend ran (a depth-only shadow map
//   of the same size, the scene target at render scale or the output directly, and the copy out:
//   a full-screen pass when the backend used a target). Both cull back faces. The
//   project side is the gathering of the frame (culling included) and the backend's drawing.
//   Interface and effects are left out of both: the frame is the world's meshes.
// - Post-processing off against on (chromatic aberration at half strength, as while hit), the
//   project on both sides. At render scale 1 the off side draws straight into the output; below
//   one both sides run the full-screen upscale, which the aberration adds only two lookups to, so
//   the ratio sits near 1 there (building the plain upscale as its own program measured no faster).
//
// Every timed call ends with glFinish, so the GPU's work is inside the figure.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "CrowdedLevel.h"
#include "ReferenceRatio.h"
#include "platform/data/DataLibrary.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/ChromaticAberration.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Offscreen.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/render/RenderSystem.h"

namespace {

using namespace tb;

constexpr int kW = 1280, kH = 720;
constexpr float kFrameTime = 1 / 60.0f;
constexpr int kBatches = 11;

// One offscreen context for the whole run; every engine drawing through it is gone before it.
OffscreenContext* context() {
    static std::unique_ptr<OffscreenContext> ctx = [] {
        std::string why;
        auto c = OffscreenContext::create(kW, kH, &why);
        if (!c) std::fprintf(stderr, "render benchmarks skipped: %s\n", why.c_str());
        return c;
    }();
    if (ctx) ctx->makeCurrent();
    return ctx.get();
}

GlBackend* installGl(Engine& engine) {
    auto gl = std::make_unique<GlBackend>();
    gl->setOutput(context()->framebuffer());
    GlBackend* b = gl.get();
    engine.system<RenderSystem>().setBackend(std::move(gl));
    return b;
}

void reportCounts(benchmark::State& state, const GlBackend& gl, RenderSystem& rs) {
    const auto& s = gl.frameStats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["shadow_draw_calls"] = s.shadowDrawCalls;
    state.counters["triangles"] = double(s.triangles);
    state.counters["gpu_MB"] = double(s.gpuBytes) / (1024.0 * 1024.0);
    state.counters["shadow_map"] = s.shadowMapSize;
    state.counters["meshes_drawn"] = double(rs.frame().meshes.size());
    state.counters["mesh_renderers"] = double(rs.meshRenderers().size());
    state.counters["skinned_drawn"] = double(rs.frame().skinned.size());
    state.counters["skinned_renderers"] = double(rs.skinnedRenderers().size());
}

// The frame's world: its meshes, without the interface and effects.
void worldOnly(RenderFrame& f) {
    f.lines.clear();
    f.particles.clear();
    f.trails.clear();
    f.uiRects.clear();
    f.uiTexts.clear();
    f.uiOrder.clear();
}

// ---- the bare reference -------------------------------------------------------------------------

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) throw std::runtime_error("bare reference shader does not compile");
    return s;
}
GLuint program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, vs));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(p);
    return p;
}

struct BareGl {
    struct Buffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::vector<std::pair<GLsizei, GLsizei>> ranges;  // first index, count per submesh
    };
    GLuint flat = 0, depth = 0, copy = 0;
    GLint flatMvp = -1, flatColor = -1, depthMvp = -1, copyScene = -1;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, shadowFbo = 0, shadowTex = 0, emptyVao = 0;
    int sceneW = 0, sceneH = 0, shadowSize = 0;
    std::unordered_map<const Mesh*, Buffers> meshes;

    BareGl() {
        flat = program(
            "#version 330 core\nlayout(location=0) in vec3 aPos; uniform mat4 uMvp;"
            "void main(){gl_Position=uMvp*vec4(aPos,1.0);}",
            "#version 330 core\nuniform vec4 uColor; out vec4 o; void main(){o=uColor;}");
        depth = program(
            "#version 330 core\nlayout(location=0) in vec3 aPos; uniform mat4 uMvp;"
            "void main(){gl_Position=uMvp*vec4(aPos,1.0);}",
            "#version 330 core\nvoid main(){}");
        copy = program(
            "#version 330 core\nout vec2 v; void main(){vec2 p=vec2(float((gl_VertexID<<1)&2),"
            "float(gl_VertexID&2)); v=p; gl_Position=vec4(p*2.0-1.0,0.0,1.0);}",
            "#version 330 core\nin vec2 v; uniform sampler2D uScene; out vec4 o;"
            "void main(){o=texture(uScene,v);}");
        flatMvp = glGetUniformLocation(flat, "uMvp");
        flatColor = glGetUniformLocation(flat, "uColor");
        depthMvp = glGetUniformLocation(depth, "uMvp");
        copyScene = glGetUniformLocation(copy, "uScene");
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
        glGenFramebuffers(1, &shadowFbo);
        glGenTextures(1, &shadowTex);
        glGenVertexArrays(1, &emptyVao);
    }
    ~BareGl() {
        for (auto& [m, b] : meshes) {
            glDeleteVertexArrays(1, &b.vao);
            glDeleteBuffers(1, &b.vbo);
            glDeleteBuffers(1, &b.ebo);
        }
        glDeleteProgram(flat);
        glDeleteProgram(depth);
        glDeleteProgram(copy);
        GLuint fbos[] = {sceneFbo, shadowFbo};
        glDeleteFramebuffers(2, fbos);
        GLuint tex[] = {sceneColor, shadowTex};
        glDeleteTextures(2, tex);
        glDeleteRenderbuffers(1, &sceneDepth);
        glDeleteVertexArrays(1, &emptyVao);
    }

    Buffers& buffers(const Mesh& m) {
        Buffers& b = meshes[&m];
        if (b.vao) return b;
        std::vector<uint32_t> indices;
        for (auto& s : m.submeshes) {
            b.ranges.push_back({GLsizei(indices.size()), GLsizei(s.size())});
            indices.insert(indices.end(), s.begin(), s.end());
        }
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ebo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.positions.size() * sizeof(vec3)), m.positions.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(vec3), nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        return b;
    }

    void ensureTargets(int w, int h, int shadow) {
        if (w != sceneW || h != sceneH) {
            sceneW = w;
            sceneH = h;
            glBindTexture(GL_TEXTURE_2D, sceneColor);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        }
        if (shadow > 0 && shadow != shadowSize) {
            shadowSize = shadow;
            glBindTexture(GL_TEXTURE_2D, shadowTex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow, shadow, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
            const GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    template <class List>
    void drawList(const List& list, const glm::mat4& viewProj, GLint mvp, bool colour) {
        for (auto& d : list) {
            const Mesh& m = **d.mesh;
            Buffers& b = buffers(m);
            glm::mat4 full = viewProj * d.model;
            glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(full));
            glBindVertexArray(b.vao);
            for (size_t i = 0; i < b.ranges.size(); ++i) {
                if (colour) {
                    const Material* mat = d.renderer->materialFor(i);
                    Color c = mat ? mat->color : Color{1, 1, 1, 1};
                    glUniform4f(flatColor, c.r, c.g, c.b, c.a);
                }
                glDrawElements(GL_TRIANGLES, b.ranges[i].second, GL_UNSIGNED_INT,
                               (void*)(size_t(b.ranges[i].first) * 4));
            }
        }
    }

    // The same passes as the backend's last frame, with the frame's own lists.
    void draw(const RenderFrame& f, const GlBackend::FrameStats& passes, GLuint output) {
        const int sw = std::max(1, int(std::lround(f.width * f.settings.renderScale)));
        const int sh = std::max(1, int(std::lround(f.height * f.settings.renderScale)));
        ensureTargets(sw, sh, passes.shadowDrawCalls > 0 ? passes.shadowMapSize : 0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        if (passes.shadowDrawCalls > 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            glViewport(0, 0, shadowSize, shadowSize);
            glClear(GL_DEPTH_BUFFER_BIT);
            glFrontFace(GL_CCW);
            glUseProgram(depth);
            drawList(f.shadowCasters, f.lightViewProj, depthMvp, false);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, passes.sceneTarget ? sceneFbo : output);
        glViewport(0, 0, passes.sceneTarget ? sw : f.width, passes.sceneTarget ? sh : f.height);
        glClearColor(f.background.r, f.background.g, f.background.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFrontFace(GL_CW);  // the view mirrors z: outward faces turn clockwise on screen
        glUseProgram(flat);
        drawList(f.meshes, f.projection * f.view, flatMvp, true);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        if (passes.sceneTarget) {
            glBindFramebuffer(GL_FRAMEBUFFER, output);
            glViewport(0, 0, f.width, f.height);
            glUseProgram(copy);
            glUniform1i(copyScene, 0);
            glBindTexture(GL_TEXTURE_2D, sceneColor);
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, output);
    }
};

// ---- level 1 with 50 enemies, drawn -------------------------------------------------------------

struct DrawnLevel {
    tbbench::CrowdedLevel level{50, [](Engine& e) {
                                    e.screenWidth = kW;
                                    e.screenHeight = kH;
                                    e.system<PhysicsWorld>();
                                    e.system<NavMeshSystem>();
                                }};
    GlBackend* gl = installGl(level.engine);
    RenderSystem& rs = level.engine.system<RenderSystem>();
    Camera* camera = Camera::main(level.engine);
    ChromaticAberration* aberration = nullptr;
    RenderFrame world;

    DrawnLevel() {
        for (int i = 0; i < 60; ++i) level.step(nullptr);  // everything uploaded
        if (PostProcessVolume* v = PostProcessVolume::active(level.engine))
            aberration = v->profile->find<ChromaticAberration>();
    }
    void set(float renderScale, float shadowDistance, bool post) {
        rs.settings().setRenderScale(renderScale);
        rs.settings().setShadowDistance(shadowDistance);
        camera->renderPostProcessing = post;
        if (aberration) aberration->setIntensity(post ? 0.5f : 0);
    }
    // The project's world pass: gathering (and culling) the frame, then the backend drawing it.
    void drawWorld() {
        rs.buildFrame(true);
        world = rs.frame();
        worldOnly(world);
        gl->drawFrame(world);
        glFinish();
    }
};

DrawnLevel* drawnLevel() {
    static std::unique_ptr<DrawnLevel> level = context() ? std::make_unique<DrawnLevel>() : nullptr;
    if (level) context()->makeCurrent();
    return level.get();
}

void BM_RenderSceneCounts(benchmark::State& state) {
    if (!context()) return state.SkipWithError("no offscreen GL");
    const int scene = int(state.range(0));
    for (auto _ : state) {
        if (scene < 0) {
            DrawnLevel& d = *drawnLevel();
            d.set(0.5f, 50, true);
            d.level.step(nullptr);
            reportCounts(state, *d.gl, d.rs);
            continue;
        }
        Engine engine;
        engine.screenWidth = kW;
        engine.screenHeight = kH;
        GlBackend* gl = installGl(engine);
        installData(engine, defaultDataRoot());
        engine.random.setSeed(0);
        engine.scenes.loadScene(scene);
        for (int i = 0; i < 60; ++i) engine.frame(kFrameTime);
        glFinish();
        reportCounts(state, *gl, engine.system<RenderSystem>());
    }
    state.SetLabel(scene < 0 ? "level 1, 50 enemies" : "build index " + std::to_string(scene));
}
BENCHMARK(BM_RenderSceneCounts)->DenseRange(-1, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

// Args: shadows (0, 1), render scale in percent.
void BM_LitPassAgainstBareReference(benchmark::State& state) {
    if (!context()) return state.SkipWithError("no offscreen GL");
    DrawnLevel& d = *drawnLevel();
    static std::unique_ptr<BareGl> bare = std::make_unique<BareGl>();
    d.set(float(state.range(1)) / 100, state.range(0) ? 50.0f : 0.0f, false);
    d.drawWorld();
    for (auto _ : state) {
        auto t = tbbench::timeAgainstReference([&] { d.drawWorld(); },
                                               [&] {
                                                   bare->draw(d.world, d.gl->frameStats(),
                                                              context()->framebuffer());
                                                   glFinish();
                                               },
                                               kBatches);
        state.SetIterationTime(t.project);
        t.report(state);
    }
    reportCounts(state, *d.gl, d.rs);
}
BENCHMARK(BM_LitPassAgainstBareReference)
    ->ArgNames({"shadows", "scale_pct"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 50})
    ->Args({1, 50})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Arg: render scale in percent. ratio = off / on.
void BM_PostProcessingOffAgainstOn(benchmark::State& state) {
    if (!context()) return state.SkipWithError("no offscreen GL");
    DrawnLevel& d = *drawnLevel();
    const float scale = float(state.range(0)) / 100;
    for (auto _ : state) {
        auto t = tbbench::timeAgainstReference(
            [&] {
                d.set(scale, 50, false);
                d.drawWorld();
            },
            [&] {
                d.set(scale, 50, true);
                d.drawWorld();
            },
            kBatches);
        state.SetIterationTime(t.project);
        t.report(state);
    }
}
BENCHMARK(BM_PostProcessingOffAgainstOn)
    ->ArgName("scale_pct")
    ->Arg(100)
    ->Arg(50)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
