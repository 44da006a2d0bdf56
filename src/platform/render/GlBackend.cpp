/*
 * Draws a RenderFrame with OpenGL or OpenGL ES: an optional shadow map, the meshes, sky, particles
 * and ribbons, then the interface. Impl::draw runs the whole frame: it looks meshes up in a cache
 * of uploaded copies, turns the draws into sorted, instanced batches, streams their instances in
 * one upload, and renders either straight into the output or into a scene target that a last pass
 * scales up. Buffers, scratch lists and shader variants are kept between frames for reuse. The GL
 * context has to be current throughout, and the passes rely on the GL state that earlier ones
 * leave behind.
 */
#include "platform/render/GlBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "platform/geometry/Bitmap.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlTextures.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NineSlice.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Skinning.h"
#include "platform/render/TrailRenderer.h"

namespace tb {

namespace {

// Divides evenly into the 4 x 4 tiles createSurfaceTexture paints, 128 texels each.
constexpr int kSurfaceSize = 512;   // texels per side of the surface texture's full level
// At the limit of 3 the surface texture starts from its 64-texel level, 512 halved three times.
constexpr int kMaxDetailLimit = 3;  // mip levels the texture detail limit may skip
// Fraction of the distance from the screen centre by which red and blue are pulled apart at
// intensity 1.
constexpr float kAberrationSpread = 0.025f;

// The skinned variants' vertex inputs: four joints (as floats: OpenGL ES 3.0 reads them so on
// every GPU) and weights per vertex, the vertex colour, and the bone palette. 32 mat4 bones are
// 128 of the 256 uniform vectors OpenGL ES 3.0 and WebGL 2 promise a vertex shader at least
// (GL_MAX_VERTEX_UNIFORM_VECTORS); the mesh shader's two other matrices take 8 more (Skinning.h).
const char* const kSkinGlsl = R"(#ifdef SKINNED
layout(location = 11) in vec4 aJoints;
layout(location = 12) in vec4 aWeights;
layout(location = 13) in vec4 aColor;
uniform mat4 uBones[32];
mat4 skinMatrix() {
    return aWeights.x * uBones[int(aJoints.x)] + aWeights.y * uBones[int(aJoints.y)] +
           aWeights.z * uBones[int(aJoints.z)] + aWeights.w * uBones[int(aJoints.w)];
}
#endif
)";
// The joint clamp in gpuMesh and the palette length in drawBatch use kMaxSkinJoints, so it has to
// equal the literal 32 in the shader text.
static_assert(kMaxSkinJoints == 32, "the shaders' uBones arrays hold kMaxSkinJoints matrices");

// Meshes are drawn instanced: each instance brings its pose, normal matrix and material values.
// A skinned mesh is one instance whose vertices the bone palette has already put in the world.
const char* const kMeshVsBody = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in mat3 iNormalMat;
layout(location = 9) in vec4 iColor;
layout(location = 10) in vec4 iEmissionTiling;
layout(location = 15) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLightPos;
flat out vec4 vColor;
flat out vec4 vEmissionTiling;
#if defined(SQUARE_FACES) || defined(UV_MAPPED)
out vec2 vSurfaceUv;
#endif
void main() {
#ifdef SKINNED
    mat4 skin = skinMatrix();
    vec4 w = iModel * (skin * vec4(aPos, 1.0));
    vNormal = iNormalMat * (mat3(skin) * aNormal);
#else
    vec4 w = iModel * vec4(aPos, 1.0);
    vNormal = iNormalMat * aNormal;
#endif
    vWorld = w.xyz;
#ifdef SQUARE_FACES
    // Every face square to an axis: the surface texture's projection is the same over a face,
    // so it is picked per vertex and the fragment makes one lookup.
    vec3 a = abs(vNormal), p = vWorld / iEmissionTiling.w;
    vSurfaceUv = a.x > 0.0 ? p.zy : a.y > 0.0 ? p.xz : p.xy;
#elif defined(UV_MAPPED)
    vSurfaceUv = aUv;
#endif
    vLightPos = uLightViewProj * w;
#ifdef SKINNED
    vColor = iColor * aColor;
#else
    vColor = iColor;
#endif
    vEmissionTiling = iEmissionTiling;
    gl_Position = uViewProj * w;
}
)";

// Shades one mesh fragment: colour times surface texture times light, plus emission, then fog. In
// surfaceTexel a grain of 0.5 gives a factor of 1, 0 gives 0.7 and 1 gives 1.3. The four shadow
// lookups weigh 2 - f and 1 + f along each axis, which add up to 3, so the sum is divided by 9.
// The shadow bias grows from 0.0008 for a surface facing the light to 0.004 at a grazing one,
// where a shadow texel spans more depth. The fog follows a smoothstep curve: 0.5 halfway between
// start and end, 0.156 a quarter of the way.
const char* const kMeshFs = R"(in vec3 vWorld;
in vec3 vNormal;
in vec4 vLightPos;
flat in vec4 vColor;
flat in vec4 vEmissionTiling;
#if defined(SQUARE_FACES) || defined(UV_MAPPED)
in vec2 vSurfaceUv;
#endif
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform sampler2DShadow uShadowMap;
uniform vec3 uCameraPos;
uniform float uShadowDistance;
uniform sampler2D uSurface;
uniform float uSurfaceImage;  // 1 for a material's picture, 0 for the shared one-channel grain
uniform vec3 uSkyHorizon;
uniform vec2 uFog;  // start distance, 1 / (end - start); no fog past the far plane
out vec4 oColor;
// The shared grain (one channel around its middle) brightens and darkens the colour; a
// material's picture multiplies it.
vec3 surfaceTexel(vec4 t) { return mix(vec3(0.7 + 0.6 * t.r), t.rgb, uSurfaceImage); }
// The surface texture projected along the three world axes, blended by the normal (no UVs
// needed), or laid by the mesh's UVs.
vec3 surface(vec3 n) {
#if !defined(TEXTURED)
    return vec3(1.0);
#elif defined(SQUARE_FACES) || defined(UV_MAPPED)
    // Square faces: one weight is exactly one and the others zero, so the blend is one texel.
    return surfaceTexel(texture(uSurface, vSurfaceUv));
#else
    vec3 w = abs(n);
    w /= max(w.x + w.y + w.z, 1e-4);
    vec3 p = vWorld / vEmissionTiling.w;
    vec4 t = w.x * texture(uSurface, p.zy) + w.y * texture(uSurface, p.xz) + w.z * texture(uSurface, p.xy);
    return surfaceTexel(t);
#endif
}
float shadowFactor(float ndl) {
#ifndef SHADOWS
    return 1.0;
#else
    // Faces turned from the light get none of it, shadowed or not.
    if (ndl <= 0.0 || distance(vWorld, uCameraPos) > uShadowDistance) return 1.0;
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) return 1.0;
    float bias = mix(0.004, 0.0008, ndl);
    // A 3 x 3 grid of filtered lookups one texel apart weighs the 4 x 4 texels it covers by
    // (1 - f, 1, 1, f) along each axis, f being the point's place between texel centres. Two
    // filtered lookups per axis, placed and weighted to match, give the same sum with 4 lookups.
    vec2 size = vec2(textureSize(uShadowMap, 0));
    vec2 u = p.xy * size - 0.5;
    vec2 i = floor(u), f = u - i;
    vec2 a = (i - 0.5 + 1.0 / (2.0 - f)) / size;  // between texels i - 1 and i
    vec2 b = (i + 1.5 + f / (1.0 + f)) / size;    // between texels i + 1 and i + 2
    vec2 wa = 2.0 - f, wb = 1.0 + f;
    float z = p.z - bias;
    float sum = wa.x * wa.y * texture(uShadowMap, vec3(a.x, a.y, z)) + wb.x * wa.y * texture(uShadowMap, vec3(b.x, a.y, z)) +
                wa.x * wb.y * texture(uShadowMap, vec3(a.x, b.y, z)) + wb.x * wb.y * texture(uShadowMap, vec3(b.x, b.y, z));
    return sum / 9.0;
#endif
}
void main() {
#ifdef FLAT_NORMALS
    // Meshes without normals are shaded per face from the screen-space slope of the position.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
#else
    vec3 n = normalize(vNormal);
#endif
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 c = vColor.rgb * surface(n) * (uAmbient + uLightColor * ndl * shadowFactor(ndl)) + vEmissionTiling.rgb;
    // Distance fog toward the sky's horizon colour, so far geometry melts into the sky.
    float fog = clamp((distance(vWorld, uCameraPos) - uFog.x) * uFog.y, 0.0, 1.0);
    oColor = vec4(mix(c, uSkyHorizon, fog * fog * (3.0 - 2.0 * fog)), vColor.a);
}
)";

// Depth from the light's view, for the shadow map. It reads aPos and iModel at the same locations
// as the mesh shader, so both passes share a mesh's vertex array; with SKINNED it adds the joints
// and weights from kSkinGlsl.
const char* const kDepthVsBody = R"(layout(location = 0) in vec3 aPos;
layout(location = 2) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() {
#ifdef SKINNED
    gl_Position = uLightViewProj * (iModel * (skinMatrix() * vec4(aPos, 1.0)));
#else
    gl_Position = uLightViewProj * (iModel * vec4(aPos, 1.0));
#endif
}
)";

// No colour output: the shadow framebuffer has a depth attachment alone, and the fixed depth write
// does the work.
const char* const kDepthFs = R"(void main() {}
)";

// The skinning helper goes in front of both bodies; without SKINNED it preprocesses to nothing, so
// the plain variants pay nothing for it.
const std::string kMeshVs = std::string(kSkinGlsl) + kMeshVsBody;
const std::string kDepthVs = std::string(kSkinGlsl) + kDepthVsBody;
// The sky: one triangle at the far plane behind everything drawn, shaded by view direction.
const char* const kSkyVs = R"(uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0), near = uInvViewProj * vec4(p, -1.0, 1.0);
    vDir = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Colours the sky by the height of the view direction. Upwards, d.y is 0 at the horizon and the
// zenith colour is reached at 0.75, with the square root making the colour leave the horizon
// quickly. The sun adds a wide glow (power 8) and a tight one (power 256), both peaking where the
// view points at uSunDir.
const char* const kSkyFs = R"(in vec3 vDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;  // toward the sun
uniform vec3 uSunColor;
uniform float uSunGlow;
out vec4 oColor;
void main() {
    vec3 d = normalize(vDir);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, sqrt(smoothstep(0.0, 0.75, d.y)))
                        : mix(uHorizon, uGround, smoothstep(0.0, -0.25, d.y));
    float s = max(dot(d, uSunDir), 0.0);
    c += uSunColor * uSunGlow * (0.35 * pow(s, 8.0) + 0.8 * pow(s, 256.0));
    oColor = vec4(c, 1.0);
}
)";

// Ribbon vertices arrive in world space with their colours, so no model matrix is applied.
const char* const kColorVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kColorFs = R"(in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

// Particles: a sprite's alpha shapes the quad, its colour tints the particle.
const char* const kSpriteVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kSpriteFs = R"(in vec4 vColor;
in vec2 vUv;
uniform sampler2D uSprite;
out vec4 oColor;
void main() { oColor = vColor * texture(uSprite, vUv); }
)";

// Vertex ids 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), so the triangle runs from (-1, -1) to
// (3, -1) and (-1, 3) and covers the screen without a diagonal seam. No vertex buffer is read,
// hence emptyVao when it is drawn.
const char* const kPostVs = R"(out vec2 vUv;
void main() {
    // One triangle covering the screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Red is read nearer the centre and blue further out, in proportion to the distance from the
// centre; green stays put. At uAberration 0.025 the offset at the left or right edge is 0.0125 of
// the width, 24 pixels at 1920. At 0 the pass is a plain filtered copy, which serves as the
// upscale.
const char* const kPostFs = R"(in vec2 vUv;
uniform sampler2D uScene;
uniform float uAberration;
out vec4 oColor;
void main() {
    if (uAberration <= 0.0) {
        oColor = vec4(texture(uScene, vUv).rgb, 1.0);
        return;
    }
    vec2 offset = (vUv - 0.5) * uAberration;
    float r = texture(uScene, vUv - offset).r;
    float g = texture(uScene, vUv).g;
    float b = texture(uScene, vUv + offset).b;
    oColor = vec4(r, g, b, 1.0);
}
)";

// Interface positions are pixels from the bottom-left corner: x = 480 on a 1920 wide screen
// becomes -0.5 in clip space. Depth is 0 throughout, so the order of the vertices decides what
// lies on top.
const char* const kUiVs = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aTextured;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vTextured;
void main() {
    vUv = aUv;
    vColor = aColor;
    vTextured = aTextured;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// aTextured: 0 a plain colour, 1 a glyph's coverage from the font atlas, 2 a sprite times the colour.
const char* const kUiFs = R"(in vec2 vUv;
in vec4 vColor;
in float vTextured;
uniform sampler2D uAtlas;
uniform sampler2D uSprite;
out vec4 oColor;
void main() {
    float glyph = texture(uAtlas, vUv).r;
    vec4 sprite = texture(uSprite, vUv);
    float coverage = vTextured > 0.5 && vTextured < 1.5 ? glyph : 1.0;
    vec4 tint = vTextured > 1.5 ? sprite : vec4(1.0);
    oColor = vec4(vColor.rgb * tint.rgb, vColor.a * coverage * tint.a);
}
)";

// Each shader body above is written once in the subset GLSL 3.30 shares with GLSL ES 3.00; the
// version line and, on ES, the default precisions (fragment shaders have none for floats, and
// samplers default to lowp or to none) go in front of it when it is built.
const char* const kDesktopPrelude = "#version 330 core\n";
const char* const kEsPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n";

// OpenGL ES and WebGL name themselves so at the start of the version string ("OpenGL ES 3.2
// Mesa ...", "OpenGL ES 3.0 (WebGL 2.0 ...)").
bool currentContextIsEs() {
    // glGetString returns null without a current context, which counts as desktop here. The 9 is
    // the length of "OpenGL ES".
    const GLubyte* v = glGetString(GL_VERSION);
    return v && std::strncmp(reinterpret_cast<const char*>(v), "OpenGL ES", 9) == 0;
}

// Compiles prelude and body as two parts of one source, so the same body serves both GL flavours
// and the defines of a variant. On failure the driver's log goes into the exception under the
// program's name, after the shader is deleted.
GLuint compile(GLenum type, const char* prelude, const char* body, const char* name) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {prelude, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("GL shader ") + name + " does not compile: " + log);
    }
    return s;
}

// Builds a program from one vertex and one fragment body under a shared prelude, so a define holds
// in both stages and their in and out variables agree. Throws when a stage does not compile or the
// pair does not link.
GLuint link(const char* prelude, const char* vs, const char* fs, const char* name) {
    GLuint v = compile(GL_VERTEX_SHADER, prelude, vs, name);
    GLuint f = compile(GL_FRAGMENT_SHADER, prelude, fs, name);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deletion is deferred while a shader is attached: the two go away together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("GL program ") + name + " does not link: " + log);
    }
    return p;
}

// Layout read by the attribute pointers of colorVao, set in Impl's constructor. upload copies it
// byte for byte, so a change here needs the pointers changed too.
struct ColorVertex {
    vec3 pos;
    vec4 color;
};

// One corner of a particle quad in world space, read through spriteVao in the same way.
struct SpriteVertex {
    vec3 pos;
    vec4 color;
    vec2 uv;
};

struct UiVertex {
    vec2 pos;
    vec2 uv;
    vec4 color;
    // Selects the shading by the fragment shader's thresholds at 0.5 and 1.5. The corners of a
    // triangle carry the same value, so interpolation leaves it as it was.
    float textured;
};

vec4 toVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// One drawn instance of a mesh, as the instanced attributes read it (locations 2 to 11).
struct Instance {
    // Takes four attribute locations, 2 to 5, one per column.
    glm::mat4 model;
    // Locations 6 to 8. For the main pass it is the inverse transpose of the model's 3 x 3 part,
    // so normals stay perpendicular to their surface under uneven scale; the shadow pass may leave
    // it zero.
    glm::mat3 normalMat;
    vec4 color;
    vec4 emissionTiling;  // emission rgb, texture tiling
};
// 4 + 3 + 1 + 1 = 9 locations, 2 to 10: the two matrices by column, then the colour, then emission
// with tiling.
constexpr int kFirstInstanceAttribute = 2, kInstanceAttributes = 9;
// Bits of a mesh program variant; their sum is also its index into meshPrograms, so a textured,
// shadowed box is 1 | 2 | 8 = 11. Six bits give the 64 slots of kMeshVariants: a new bit doubles
// that number and needs its own #define line in meshProgram.
constexpr int kTextured = 1, kShadowed = 2, kFlatNormals = 4, kSquareFaces = 8, kSkinned = 16, kUvMapped = 32,
              kMeshVariants = 64;
// A vertex: position and normal, then the UVs of a mesh that has them, then a skinned mesh's
// joints, weights and colour.
constexpr int kPlainFloats = 6, kUvFloats = 2, kSkinFloats = 12;
constexpr GLuint kUvAttribute = 15;

// Which faces a draw keeps. The camera's view mirrors z (its space keeps +z forward), so faces
// wound counter-clockwise round their outward normal turn clockwise on screen; a mirroring model
// matrix turns them back. The light's view does not mirror.
enum class Faces : uint8_t { Clockwise, CounterClockwise, Both };
// Picks the winding that counts as the front. Under the camera's mirrored view an ordinary matrix
// gives Clockwise; a model scaled by -1 along one axis has a negative determinant, the two
// mirrorings cancel and the result is CounterClockwise. The shadow pass hands in false, so there
// the two cases come out the other way round.
Faces facesFor(const glm::mat4& model, bool doubleSided, bool mirroredView) {
    if (doubleSided) return Faces::Both;
    bool mirrored = (glm::determinant(glm::mat3(model)) < 0) != mirroredView;
    return mirrored ? Faces::Clockwise : Faces::CounterClockwise;
}
// Sets the culling state completely for the coming draw, so runs with different faces can follow
// each other in any order. The mesh passes disable culling again at their end for the draws that
// do not call this.
void applyFaces(Faces faces) {
    if (faces == Faces::Both) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(faces == Faces::Clockwise ? GL_CW : GL_CCW);
}

// The point where a ray from the centre of a rectangle at `angle` (radians) leaves it.
vec2 rectBoundary(vec2 centre, vec2 half, float angle) {
    // tx and ty are the distances along d to the vertical and the horizontal sides, and the nearer
    // one is where the ray leaves. For half (2, 1) at 45 degrees tx is 2.83 and ty 1.41, so the
    // point lies (1, 1) from the centre. A direction with almost no x or y gets a huge distance
    // for that side instead of a division by zero.
    vec2 d(std::cos(angle), std::sin(angle));
    float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
    return centre + d * std::min(tx, ty);
}

}  // namespace

// Owns the GL objects and the scratch lists of a frame. Construction needs a current context,
// since it compiles shaders and creates buffers at once, and destruction needs it again to delete
// them.
struct GlBackend::Impl {
    // The uploaded form of a mesh, with the facts about it that choose its shader variant.
    struct MeshGpu {
        // Tells whether the copy still belongs to a living mesh, without keeping that mesh alive.
        std::weak_ptr<Mesh> owner;
        GLuint vao = 0, vbo = 0, ebo = 0;
        size_t vertexCount = 0, indexCount = 0;
        bool hasNormals = false;
        bool hasUvs = false;
        bool squareNormals = false;  // every normal along an axis, as on a box
        bool skinned = false;        // joints, weights and colours uploaded too
        int floatsPerVertex = 6;     // the interleaved vertex's size
        struct Range {
            GLsizei first, count;
        };
        // One range per submesh, empty ones included, so that index i matches materialFor(i).
        std::vector<Range> submeshes;
    };

    // Initialised before the constructor's body runs, since the first shader built there already
    // needs the prelude it selects.
    const bool es;  // OpenGL ES 3 or WebGL 2 rather than desktop OpenGL
    GLuint depthProgram = 0, depthSkinnedProgram = 0, colorProgram = 0, postProgram = 0, uiProgram = 0;
    GLint depthSkinnedLightViewProj = -1, depthSkinnedBones = -1;
    // The mesh program is built in variants, so a surface pays only for the texture and shadow
    // lookups it shows: branches do not save the work on every GPU.
    struct MeshProgram {
        // 0 until the variant is first asked for.
        GLuint program = 0;
        // A uniform that a variant's shader does not use has location -1, which the glUniform
        // calls silently ignore. That lets useMeshProgram set the same list for all variants.
        GLint viewProj, lightViewProj, lightDir, lightColor, ambient, shadowMap, cameraPos, shadowDistance,
            surface, bones, surfaceImage, skyHorizon, fog;
    };
    // Indexed by the variant bits. A fixed array, so a reference returned by meshProgram stays
    // valid while further variants are built.
    MeshProgram meshPrograms[kMeshVariants];
    GLuint skyProgram = 0, spriteProgram = 0;
    GLint skyInvViewProj = -1, skyZenith = -1, skyHorizon = -1, skyGround = -1, skySunDir = -1,
          skySunColor = -1, skySunGlow = -1, spriteViewProj = -1, spriteSampler = -1;
    GLint depthLightViewProj = -1, colorViewProj = -1, postScene = -1, postAberration = -1, uiScreen = -1,
          uiAtlas = -1, uiSprite = -1;

    GLuint colorVao = 0, colorVbo = 0;
    // In bytes, like the other capacities. upload reads and raises it, so it has to stay paired
    // with its own buffer.
    size_t colorCapacity = 0;
    GLuint uiVao = 0, uiVbo = 0;
    size_t uiCapacity = 0;
    // Bound for the triangles made from gl_VertexID: a core profile context refuses to draw
    // without a vertex array, even when no attribute is read.
    GLuint emptyVao = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    size_t spriteCapacity = 0;
    // One run of particle quads per system: its sprite and blend.
    struct SpriteRun {
        GLuint texture;
        bool additive;
        GLsizei first, count;
    };
    std::vector<SpriteVertex> spriteVerts;
    std::vector<SpriteRun> spriteRuns;
    GLuint whiteTex = 0;  // the sprite of particles without one: plain squares
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;

    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;  // storage of the scene target, 0 while none is held
    int drawnW = 0, drawnH = 0;  // size the scene was last drawn at
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;  // texels per side of the shadow map's storage, 0 when none
    GLuint surfaceTex = 0;
    int surfaceBaseLevel = 0;  // the texture detail limit the surface texture is set to

    GlTextures textures;  // images: material pictures, model textures, particle sprites
    FontAtlas font;
    GLuint fontTex = 0;

    // Keyed by address. References to the values stay valid when the map grows, which lets the
    // frame's lists hold MeshGpu pointers while more meshes are being uploaded.
    std::unordered_map<const Mesh*, MeshGpu> meshes;
    int64_t meshBytes = 0;  // the uploaded meshes' buffers, kept as they come and go
    std::vector<ColorVertex> colorVerts;
    std::vector<UiVertex> uiVerts;
    // The interface is one draw per run of vertices sharing a sprite texture (0: none yet).
    struct UiBatch {
        // First vertex of the run, which ends where the next batch starts or at the last vertex.
        size_t first;
        GLuint sprite;
    };
    std::vector<UiBatch> uiBatches;
    std::vector<FontAtlas::Quad> quads;
    // Keys gathered before erasing, since erasing inside the range loop over the map would
    // invalidate its iterator.
    std::vector<const Mesh*> expired;
    std::vector<MeshGpu*> frameGpu;                      // uploaded copy per draw of the frame, or nullptr
    std::vector<MeshGpu*> casterGpu;                     // the same per shadow caster
    std::vector<MeshGpu*> skinnedGpu, skinnedCasterGpu;  // the same for skinned meshes
    // A run of instances of one mesh (one submesh of it, or all of it for the shadow pass)
    // drawn with one call.
    struct Batch {
        MeshGpu* gpu;
        GLsizei first, count;  // index range
        Faces faces;
        bool blend;
        int variant = 0;  // the mesh program's variant, kTextured | kShadowed | kFlatNormals | kSkinned
        GLsizei firstInstance = 0, instances = 0;
        const SkinnedMeshRenderer* skin = nullptr;  // its palette, for a skinned draw
        GLuint texture = 0;  // the material's picture; 0 for the shared surface texture
    };
    // One instance waiting to be sorted, with the batch it would form on its own.
    struct Item {
        Batch batch;
        float depth;  // distance along the view, for near-to-far order
        // Place in the frame's draw order, by which see-through items are sorted.
        uint32_t order;
        Instance instance;
    };
    std::vector<Item> items;
    std::vector<Batch> batches;
    std::vector<Instance> instances;
    int framesSincePurge = 0;
    // Restarted by draw; gpuBytes is filled in afterwards by countMemory.
    FrameStats stats;

    // Builds the programs, the vertex arrays and the fixed textures. A vertex array records, with
    // an attribute pointer, the buffer bound at that moment, so the buffer is bound before its
    // pointers are set and a later draw needs only the vertex array. Streaming new data still
    // needs the buffer bound by hand, because the GL_ARRAY_BUFFER binding itself is not part of
    // that state.
    Impl() : es(currentContextIsEs()) {
        const char* prelude = es ? kEsPrelude : kDesktopPrelude;
        meshProgram(0);  // the plain variant, so a shader that does not build fails here
        depthProgram = link(prelude, kDepthVs.c_str(), kDepthFs, "shadow depth");
        const std::string skinnedPrelude = std::string(prelude) + "#define SKINNED\n";
        depthSkinnedProgram =
            link(skinnedPrelude.c_str(), kDepthVs.c_str(), kDepthFs, "skinned shadow depth");
        depthSkinnedLightViewProj = glGetUniformLocation(depthSkinnedProgram, "uLightViewProj");
        depthSkinnedBones = glGetUniformLocation(depthSkinnedProgram, "uBones");
        colorProgram = link(prelude, kColorVs, kColorFs, "colour");
        postProgram = link(prelude, kPostVs, kPostFs, "post");
        uiProgram = link(prelude, kUiVs, kUiFs, "interface");
        skyProgram = link(prelude, kSkyVs, kSkyFs, "sky");
        spriteProgram = link(prelude, kSpriteVs, kSpriteFs, "particle");
        auto sky = [&](const char* n) { return glGetUniformLocation(skyProgram, n); };
        skyInvViewProj = sky("uInvViewProj");
        skyZenith = sky("uZenith");
        skyHorizon = sky("uHorizon");
        skyGround = sky("uGround");
        skySunDir = sky("uSunDir");
        skySunColor = sky("uSunColor");
        skySunGlow = sky("uSunGlow");
        spriteViewProj = glGetUniformLocation(spriteProgram, "uViewProj");
        spriteSampler = glGetUniformLocation(spriteProgram, "uSprite");
        depthLightViewProj = glGetUniformLocation(depthProgram, "uLightViewProj");
        colorViewProj = glGetUniformLocation(colorProgram, "uViewProj");
        postScene = glGetUniformLocation(postProgram, "uScene");
        postAberration = glGetUniformLocation(postProgram, "uAberration");
        uiScreen = glGetUniformLocation(uiProgram, "uScreen");
        uiAtlas = glGetUniformLocation(uiProgram, "uAtlas");
        uiSprite = glGetUniformLocation(uiProgram, "uSprite");

        glGenVertexArrays(1, &colorVao);
        glGenBuffers(1, &colorVbo);
        glBindVertexArray(colorVao);
        glBindBuffer(GL_ARRAY_BUFFER, colorVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                              (void*)offsetof(ColorVertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                              (void*)offsetof(ColorVertex, color));

        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, color));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              (void*)offsetof(UiVertex, textured));
        glGenVertexArrays(1, &emptyVao);
        glGenVertexArrays(1, &spriteVao);
        glGenBuffers(1, &spriteVbo);
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              (void*)offsetof(SpriteVertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              (void*)offsetof(SpriteVertex, color));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              (void*)offsetof(SpriteVertex, uv));
        glBindVertexArray(0);
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTex);
        glBindTexture(GL_TEXTURE_2D, whiteTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // The default minifying filter expects mip levels; with level 0 alone the texture would
        // count as incomplete and not show its white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);

        // Names only: the storage comes with the first frame that needs a scene target. The shadow
        // texture likewise waits for ensureShadowMap.
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);

        glGenFramebuffers(1, &shadowFbo);
        glGenBuffers(1, &instanceVbo);

        createSurfaceTexture();

        std::string error;
        glGenTextures(1, &fontTex);
        glBindTexture(GL_TEXTURE_2D, fontTex);
        // The atlas has one byte per texel, so rows of a width not divisible by 4 would be read
        // skewed under the default alignment of 4, which is restored below.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (font.load(FontAtlas::kDefaultFont, &error)) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width, font.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         font.pixels.data());
        } else {
            // Texts are skipped; rectangles still need a texture bound.
            std::fprintf(stderr, "interface texts are not drawn: %s\n", error.c_str());
            const uint8_t white = 255;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Releases the cached meshes, then deletes the other objects by name. Variants that were not
    // built and a shadow texture not yet created are still 0 and are passed over.
    ~Impl() {
        for (auto& [mesh, gpu] : meshes) release(gpu);
        GLuint programs[] = {depthProgram, depthSkinnedProgram, colorProgram, postProgram,
                             uiProgram,    skyProgram,          spriteProgram};
        for (GLuint p : programs) glDeleteProgram(p);
        for (auto& mp : meshPrograms)
            if (mp.program) glDeleteProgram(mp.program);
        GLuint vaos[] = {colorVao, uiVao, emptyVao, spriteVao};
        glDeleteVertexArrays(4, vaos);
        GLuint buffers[] = {colorVbo, uiVbo, instanceVbo, spriteVbo};
        glDeleteBuffers(4, buffers);
        GLuint fbos[] = {sceneFbo, shadowFbo};
        glDeleteFramebuffers(2, fbos);
        GLuint owned[] = {sceneColor, fontTex, surfaceTex, whiteTex};
        glDeleteTextures(4, owned);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        glDeleteRenderbuffers(1, &sceneDepth);
    }

    // Stone-like tiles with grout lines and fine grain, one value per texel (0..255 around 128), with
    // a full chain of mip levels so the texture detail limit can start drawing from a smaller one.
    void createSurfaceTexture() {
        std::vector<uint8_t> texels(size_t(kSurfaceSize) * kSurfaceSize);
        // 512 / 4 = 128 texels per tile, so 4 x 4 tiles pass before the pattern repeats.
        constexpr int kTile = kSurfaceSize / 4;
        for (int y = 0; y < kSurfaceSize; ++y)
            for (int x = 0; x < kSurfaceSize; ++x) {
                // An integer hash of the position. Unsigned overflow wraps by definition, so the
                // grain comes out the same on each run and machine; eight of the hash's bits
                // become a value from -0.5 to 0.5.
                uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
                h = (h ^ (h >> 13)) * 1274126177u;
                const float grain = float((h >> 16) & 0xff) / 255.0f - 0.5f;
                // Gives neighbouring tiles different shades: column 1 of row 0 has number 7, 7 % 5
                // = 2 and shade 0.65, and with the grain its texels lie from 0.475 to 0.825. The
                // brightest shade, 0.85, can reach 1.025, hence the clamp below.
                const int tile = (x / kTile) * 7 + (y / kTile) * 3;
                const float shade = 0.45f + 0.1f * float(tile % 5);
                const bool grout = x % kTile < 3 || y % kTile < 3;
                const float v = grout ? 0.1f : shade + 0.35f * grain;
                texels[size_t(y) * kSurfaceSize + size_t(x)] = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255);
            }
        glGenTextures(1, &surfaceTex);
        glBindTexture(GL_TEXTURE_2D, surfaceTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSurfaceSize, kSurfaceSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     texels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Needed by the mipmapped filter below and by applyTextureDetail, which moves the base
        // level down this chain.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Each step of the limit drops the largest remaining mip level: half the resolution.
    void applyTextureDetail(int limit) {
        // Values out of range are clamped, and an unchanged limit returns without touching GL
        // state. A limit of 2 starts from the 128-texel level. The limit acts on the shared
        // surface texture alone.
        limit = std::clamp(limit, 0, kMaxDetailLimit);
        if (limit == surfaceBaseLevel) return;
        surfaceBaseLevel = limit;
        glBindTexture(GL_TEXTURE_2D, surfaceTex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, limit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void release(MeshGpu& g) {
        // Withdrawn first, while the counts are still those of the upload; the reset at the end
        // clears them.
        meshBytes -= gpuBytes(g);
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
        g = MeshGpu{};
    }

    void ensureSceneTarget(int w, int h) {
        // The storage is kept while the size holds; a new render scale or window size allocates it
        // again. On that path sceneFbo stays bound, so the caller has to bind the framebuffer it
        // wants afterwards.
        if (w == sceneW && h == sceneH) return;
        sceneW = w;
        sceneH = h;
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    }

    // Drawing straight into the output needs no target: its memory is given back.
    void releaseSceneTarget() {
        if (sceneW == 0) return;
        // Zero sizes make the next ensureSceneTarget allocate again. The names of the texture, the
        // renderbuffer and the framebuffer live on.
        sceneW = sceneH = 0;
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 0, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }

    // The uploaded copy of a mesh. A mesh is uploaded once; one edited in place is uploaded
    // again only when its vertex or index count changes.
    MeshGpu* gpuMesh(const std::shared_ptr<Mesh>& mesh) {
        // A mesh without vertices or without indices gives nullptr and adds no cache entry; the
        // callers take nullptr as nothing to draw.
        size_t indexCount = 0;
        for (auto& s : mesh->submeshes) indexCount += s.size();
        if (mesh->positions.empty() || indexCount == 0) return nullptr;
        MeshGpu& g = meshes[mesh.get()];
        // The address may belong to a destroyed mesh that a new one reuses.
        bool same = g.vao && g.owner.lock() == mesh && g.vertexCount == mesh->positions.size() &&
                    g.indexCount == indexCount;
        if (same) return &g;
        // A stale copy under this address is deleted, and its bytes withdrawn, before the new
        // upload adds its own.
        if (g.vao) release(g);
        g.owner = mesh;
        g.vertexCount = mesh->positions.size();
        g.indexCount = indexCount;
        // An attribute counts as present only with one value per vertex. Without normals the
        // vertices get (0, 1, 0) as filler and the mesh is drawn with the flat-normal variant,
        // which does not read them.
        g.hasNormals = mesh->normals.size() == mesh->positions.size();
        g.hasUvs = mesh->uvs.size() == mesh->positions.size();
        // True when each normal has exactly one component that is not zero: (0, 0, -1) qualifies,
        // (0, 0.7, 0.7) does not. The test is exact because the SQUARE_FACES shader picks its
        // projection by comparing with zero.
        g.squareNormals = g.hasNormals && std::all_of(mesh->normals.begin(), mesh->normals.end(), [](vec3 n) {
                              return (n.x != 0) + (n.y != 0) + (n.z != 0) == 1;
                          });
        g.skinned = mesh->skinned() && mesh->joints.size() == g.vertexCount;
        // 6 floats for a plain vertex, 8 with UVs, 18 with skin data and 20 with both. The order
        // of the inserts below has to match the attribute offsets set further down.
        const int floatsPerVertex = kPlainFloats + (g.hasUvs ? kUvFloats : 0) + (g.skinned ? kSkinFloats : 0);
        g.floatsPerVertex = floatsPerVertex;
        std::vector<float> interleaved;
        interleaved.reserve(g.vertexCount * size_t(floatsPerVertex));
        for (size_t i = 0; i < g.vertexCount; ++i) {
            vec3 p = mesh->positions[i];
            vec3 n = g.hasNormals ? mesh->normals[i] : vec3(0, 1, 0);
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
            if (g.hasUvs) interleaved.insert(interleaved.end(), {mesh->uvs[i].x, mesh->uvs[i].y});
            if (!g.skinned) continue;
            // Joint indices past the palette would read outside the uniform array: clamped.
            const glm::u16vec4 j = glm::min(mesh->joints[i], glm::u16vec4(kMaxSkinJoints - 1));
            const vec4 w = mesh->weights[i];
            // A skinned mesh without a colour per vertex gets white, which leaves the renderer's
            // own colour unchanged when the shader multiplies the two.
            const vec4 c = mesh->colors.size() == g.vertexCount ? mesh->colors[i] : vec4(1);
            interleaved.insert(interleaved.end(), {float(j.x), float(j.y), float(j.z), float(j.w), w.x, w.y,
                                                   w.z, w.w, c.x, c.y, c.z, c.w});
        }
        std::vector<uint32_t> indices;
        indices.reserve(indexCount);
        for (auto& s : mesh->submeshes) {
            // Indices past the vertex arrays would read outside the buffer: such a list is dropped.
            bool valid = true;
            for (uint32_t i : s) valid = valid && i < g.vertexCount;
            // Trailing indices that make no whole triangle are cut: 10 become 9. A dropped list
            // still adds an empty range, which keeps the submeshes after it at their own index.
            size_t usable = valid ? s.size() - s.size() % 3 : 0;
            g.submeshes.push_back({GLsizei(indices.size()), GLsizei(usable)});
            indices.insert(indices.end(), s.begin(), s.begin() + ptrdiff_t(usable));
        }
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = GLsizei(size_t(floatsPerVertex) * sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
        // Where the skin data starts, in floats: 8 with UVs, 6 without. The three vec4 from there
        // are joints, weights and colour, at locations 11 to 13.
        const size_t skinAt = size_t(kPlainFloats + (g.hasUvs ? kUvFloats : 0));
        if (g.hasUvs) {
            glEnableVertexAttribArray(kUvAttribute);
            glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(kPlainFloats * sizeof(float)));
        }
        if (g.skinned)
            for (GLuint a = 0; a < 3; ++a) {
                glEnableVertexAttribArray(11 + a);
                glVertexAttribPointer(11 + a, 4, GL_FLOAT, GL_FALSE, stride,
                                      (void*)((skinAt + 4 * a) * sizeof(float)));
            }
        // The index buffer binding is part of the vertex array, so it is made while the array is
        // bound and is not undone before the array is unbound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        // A divisor of 1 advances these attributes once per instance instead of once per vertex.
        // Their pointers are not set here: pointInstances sets them for the run about to be drawn.
        for (int a = 0; a < kInstanceAttributes; ++a) {
            glEnableVertexAttribArray(GLuint(kFirstInstanceAttribute + a));
            glVertexAttribDivisor(GLuint(kFirstInstanceAttribute + a), 1);
        }
        glBindVertexArray(0);
        meshBytes += gpuBytes(g);
        return &g;
    }

    // Four bytes per float and per index, from fields that stay as the upload set them, so release
    // takes off exactly what gpuMesh added and meshBytes does not drift.
    static int64_t gpuBytes(const MeshGpu& g) {
        return int64_t(g.vertexCount) * g.floatsPerVertex * 4 + int64_t(g.indexCount) * 4;
    }

    // Bytes held on the GPU, from the sizes the backend allocated (depth counted as 4 bytes a texel).
    void countMemory() {
        int64_t bytes = meshBytes;
        bytes += int64_t(colorCapacity + uiCapacity + instanceCapacity + spriteCapacity);
        // 4 bytes of colour and 4 of depth per pixel: a 960 x 540 target counts as 4,147,200
        // bytes, and a released one as 0.
        bytes += int64_t(sceneW) * sceneH * 8;
        bytes += int64_t(shadowSize) * shadowSize * 4;
        // A full mip chain adds a third: the 262,144 bytes of level 0 become 349,525.
        bytes += int64_t(kSurfaceSize) * kSurfaceSize * 4 / 3;
        bytes += int64_t(std::max(font.width, 1)) * std::max(font.height, 1);
        bytes += textures.bytes();
        stats.gpuBytes = bytes;
    }

    void purgeExpiredMeshes() {
        // Looks once in 120 calls, so the buffers of a destroyed mesh can outlive it by about that
        // many frames. draw calls this before it collects the frame's MeshGpu pointers, so none of
        // those is erased while in use.
        if (++framesSincePurge < 120) return;
        framesSincePurge = 0;
        expired.clear();
        for (auto& [key, gpu] : meshes)
            if (gpu.owner.expired()) expired.push_back(key);
        for (const Mesh* key : expired) {
            // The key is the bare address of a destroyed mesh: it serves for the lookup and is not
            // dereferenced.
            release(meshes[key]);
            meshes.erase(key);
        }
    }

    // The shadow map's storage follows the frame's size; with shadows off it is given back.
    // A texel of storage stays when shadows are off: the shadow sampler always has a texture.
    void ensureShadowMap(int size) {
        size = std::max(size, 1);
        if (size == shadowSize) return;
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        shadowSize = size;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        // Linear filtering together with the compare mode lets one lookup blend the comparisons of
        // four neighbouring texels; the shadow sum in kMeshFs is built on that.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // Depth only; OpenGL ES has no glDrawBuffer, only the list form.
        const GLenum none = GL_NONE;
        // The draw buffer setting belongs to the framebuffer, so it is made while shadowFbo is
        // bound. Desktop OpenGL 3.3 calls a framebuffer incomplete when its draw buffer names an
        // attachment that is not there.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // True when the model matrix keeps every axis on an axis (scaled, mirrored or not): a face
    // square to an axis stays square to one.
    static bool squareMatrix(const glm::mat4& m) {
        // Columns 0 to 2 are where the matrix sends the three axes; each may have one component
        // that is not zero. A quarter turn passes if its zeros are exact. A rounding remainder
        // fails the test, and the mesh then takes the blended projection, at the price of three
        // texture lookups instead of one.
        for (int c = 0; c < 3; ++c)
            if ((m[c].x != 0) + (m[c].y != 0) + (m[c].z != 0) != 1) return false;
        return true;
    }

    // Leaves colour, emission and tiling at zero for the caller to set.
    static Instance instanceOf(const glm::mat4& model) {
        Instance in{};
        in.model = model;
        in.normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        return in;
    }

    // Sorts the items into runs of one mesh range and face mode (see-through ones keep their
    // order and are drawn one by one after the rest), lays their instances out run by run and
    // appends the runs to `batches`.
    void buildBatches() {
        // Opaque items come first, grouped by program variant, texture, mesh range and faces, so
        // that equal ones end up side by side and can share a draw. Within a group the nearer come
        // first, which lets the depth test reject what they hide. See-through items follow in
        // frame order, because the result of blending depends on it. Comparing the mesh pointers
        // serves to bring equal ones together; their order has no meaning.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.batch.blend != b.batch.blend) return b.batch.blend;
            if (a.batch.blend) return a.order < b.order;
            if (a.batch.variant != b.batch.variant) return a.batch.variant < b.batch.variant;
            if (a.batch.texture != b.batch.texture) return a.batch.texture < b.batch.texture;
            if (a.batch.gpu != b.batch.gpu) return a.batch.gpu < b.batch.gpu;
            if (a.batch.first != b.batch.first) return a.batch.first < b.batch.first;
            if (a.batch.faces != b.batch.faces) return a.batch.faces < b.batch.faces;
            return a.depth < b.depth;
        });
        for (const Item& it : items) {
            Batch* last = batches.empty() ? nullptr : &batches.back();
            // An item joins the last run when what the draw call depends on agrees and its
            // instance follows directly in the array. Comparing skin keeps two bodies apart even
            // if they share a mesh, since a palette is one uniform for the whole call. Three
            // opaque boxes with the same mesh, variant, texture and faces thus become one draw
            // with instances = 3.
            bool joins = last && !it.batch.blend && !last->blend && last->gpu == it.batch.gpu &&
                         last->first == it.batch.first && last->count == it.batch.count &&
                         last->faces == it.batch.faces && last->variant == it.batch.variant &&
                         last->skin == it.batch.skin && last->texture == it.batch.texture &&
                         last->firstInstance + last->instances == GLsizei(instances.size());
            if (!joins) {
                batches.push_back(it.batch);
                batches.back().firstInstance = GLsizei(instances.size());
                batches.back().instances = 0;
            }
            instances.push_back(it.instance);
            ++batches.back().instances;
        }
    }

    // Aims the instance attributes of the bound vertex array at the first instance of a run.
    // OpenGL ES 3.0 has no draw call with a base instance, so the pointers move instead: an
    // Instance takes 132 bytes, and a run starting at instance 10 reads from byte 1320. The mesh's
    // vertex array has to be bound before this call.
    void pointInstances(GLsizei firstInstance) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t base = size_t(firstInstance) * sizeof(Instance);
        const GLsizei stride = sizeof(Instance);
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(GLuint(2 + c), 4, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(base + offsetof(Instance, model) + sizeof(vec4) * size_t(c)));
        for (int c = 0; c < 3; ++c)
            glVertexAttribPointer(GLuint(6 + c), 3, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(base + offsetof(Instance, normalMat) + sizeof(vec3) * size_t(c)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(Instance, color)));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                              (void*)(base + offsetof(Instance, emissionTiling)));
    }

    // Draws one run. The matching program must already be in use, since the palette goes to the
    // current program; bones is not used for a run without a skin.
    void drawBatch(const Batch& b, bool shadowPass, GLint bones) {
        if (b.skin) {
            // prepareBatches leaves out renderers with an empty palette, so palette[0] exists.
            // Matrices beyond the shader's 32 are not sent.
            const std::vector<glm::mat4>& palette = b.skin->palette();
            glUniformMatrix4fv(bones, GLsizei(std::min<size_t>(palette.size(), kMaxSkinJoints)), GL_FALSE,
                               glm::value_ptr(palette[0]));
        }
        glBindVertexArray(b.gpu->vao);
        pointInstances(b.firstInstance);
        applyFaces(b.faces);
        // The start is a byte offset into the index buffer, 4 bytes per index: a submesh whose
        // first index is 36 starts at byte 144.
        glDrawElementsInstanced(GL_TRIANGLES, b.count, GL_UNSIGNED_INT,
                                (void*)(size_t(b.first) * sizeof(uint32_t)), b.instances);
        ++stats.drawCalls;
        // Adds 1 in the shadow pass and 0 otherwise; drawCalls above counts both passes.
        stats.shadowDrawCalls += shadowPass;
        stats.triangles += int64_t(b.count / 3) * b.instances;
    }

    // Both passes' runs, with every instance in one upload. Returns where the main pass's runs start.
    size_t prepareBatches(const RenderFrame& f, bool shadows) {
        // The shadow runs go in first and the main ones behind them, so one index splits the list
        // between the passes while they share a single instance buffer.
        batches.clear();
        instances.clear();
        if (shadows) {
            items.clear();
            for (size_t i = 0; i < f.shadowCasters.size(); ++i) {
                auto& d = f.shadowCasters[i];
                MeshGpu* g = casterGpu[i];
                if (!g) continue;
                GLsizei total = 0;
                // The ranges of the submeshes lie back to back in the index buffer, so one draw
                // from 0 over their total covers the mesh. Depth does not depend on the materials,
                // which would otherwise need a draw per submesh.
                for (auto& r : g->submeshes) total += r.count;
                if (total == 0) continue;
                // The depth pass reads only the pose: no normal matrix.
                Item it{{g, 0, total, facesFor(d.model, d.renderer->anyDoubleSided(), false), false},
                        0,
                        uint32_t(i),
                        {d.model, glm::mat3(0), vec4(0), vec4(0)}};
                items.push_back(it);
            }
            for (size_t i = 0; i < f.skinnedShadowCasters.size(); ++i) {
                const SkinnedMeshRenderer* r = f.skinnedShadowCasters[i];
                MeshGpu* g = skinnedCasterGpu[i];
                // A mesh uploaded without skin data has no joints for the skinned program to read,
                // so it is passed over, as is a renderer with an empty palette.
                if (!g || !g->skinned || r->palette().empty()) continue;
                GLsizei total = 0;
                for (auto& range : g->submeshes) total += range.count;
                if (total == 0) continue;
                // The palette already places the vertices in the world, so the instance's own pose
                // is the identity.
                Item it{{g, 0, total, facesFor(glm::mat4(1), false, false), false, kSkinned},
                        0,
                        uint32_t(f.shadowCasters.size() + i),
                        instanceOf(glm::mat4(1))};
                it.batch.skin = r;
                items.push_back(it);
            }
            buildBatches();
        }
        const size_t mainFrom = batches.size();
        items.clear();
        const vec3 forward = normalizedOrZero(f.cameraForward);
        for (size_t k = 0; k < f.meshes.size(); ++k) {
            auto& d = f.meshes[k];
            MeshGpu* g = frameGpu[k];
            if (!g) continue;
            Instance base = instanceOf(d.model);
            // Without a shadow pass the bit stays off, and surfaces use the variant that makes no
            // shadow lookups.
            const int receives = shadows && d.renderer->receiveShadows ? kShadowed : 0;
            // The square variant needs two things: normals along the axes in the mesh and a matrix
            // that keeps them there. A mesh without normals is shaded per face, whatever its
            // matrix.
            const int normals = !g->hasNormals                              ? kFlatNormals
                                : g->squareNormals && squareMatrix(d.model) ? kSquareFaces
                                                                            : 0;
            // Measured to the object's origin rather than its nearest point. That is enough to
            // order opaque draws, where a poor order costs time but does not change the picture.
            const float depth = glm::dot(vec3(d.model[3]) - f.cameraPosition, forward);
            for (size_t i = 0; i < g->submeshes.size(); ++i) {
                auto& r = g->submeshes[i];
                if (r.count == 0) continue;
                // A submesh without a material is drawn white, with no emission and no texture.
                const Material* m = d.renderer->materialFor(i);
                Color c = m ? m->color : Color{1, 1, 1, 1};
                Color e = m ? m->emission : Color{0, 0, 0, 1};
                Instance in = base;
                in.color = toVec4(c);
                // The last component is the world length of one repeat: a tiling of 2 repeats the
                // pattern every 2 units. The shader divides by it in the variants that project the
                // texture, and those are chosen below only for a tiling above 0.
                in.emissionTiling = vec4(e.r, e.g, e.b, m ? m->textureTiling : 0.0f);
                // A picture tiles over the world like the shared surface texture, or, without a
                // tiling, follows the mesh's UVs. Square faces matter only to the world projection.
                const Bitmap* image = m ? m->image() : nullptr;
                const bool tiled = m && m->textureTiling > 0;
                const bool mapped = !tiled && image && g->hasUvs;
                // A picture needs either a tiling or UVs; with neither, the submesh falls to the
                // untextured variant and the picture is not used. A tiled box that receives
                // shadows gets 1 | 2 | 8 = 11, and a mesh with normals, UVs, a picture and shadows
                // gets 1 | 32 | 2 = 35.
                const int variant = tiled    ? kTextured | receives | normals
                                    : mapped ? kTextured | kUvMapped | receives | (normals & kFlatNormals)
                                             : receives | (normals & kFlatNormals);
                const GLuint texture = image && (tiled || mapped) ? textures.texture(*image, true) : 0;
                // An alpha below 1 puts the draw among the see-through ones. The order number
                // leaves 64 places per mesh: submesh 3 of mesh 2 gets 2 * 64 + 3 = 131.
                Item it{{g, r.first, r.count, facesFor(d.model, m && m->doubleSided, true), c.a < 1, variant},
                        depth,
                        uint32_t(k * 64 + std::min<size_t>(i, 63)),
                        in};
                it.batch.texture = texture;
                items.push_back(it);
            }
        }
        // A skinned body is one draw of all its submeshes, coloured per vertex.
        for (size_t k = 0; k < f.skinned.size(); ++k) {
            const SkinnedMeshRenderer* r = f.skinned[k];
            MeshGpu* g = skinnedGpu[k];
            if (!g || !g->skinned || r->palette().empty()) continue;
            GLsizei total = 0;
            for (auto& range : g->submeshes) total += range.count;
            if (total == 0) continue;
            Instance in = instanceOf(glm::mat4(1));
            in.color = toVec4(r->color);
            // The tiling can be 0 because skinned bodies use variants without the texture bit,
            // which do not divide by it.
            in.emissionTiling = vec4(r->emission.r, r->emission.g, r->emission.b, 0);
            const int receives = shadows && r->receiveShadows ? kShadowed : 0;
            const int variant = kSkinned | receives | (g->hasNormals ? 0 : kFlatNormals);
            // The pose is the identity, so its translation says nothing about the place; the
            // centre of the world bounds gives the distance instead.
            const float depth = glm::dot(r->worldBounds().center - f.cameraPosition, forward);
            // The order numbers continue after those of the meshes, so see-through bodies blend
            // over see-through meshes.
            Item it{{g, 0, total, facesFor(glm::mat4(1), false, true), r->color.a < 1, variant},
                    depth,
                    uint32_t((f.meshes.size() + k) * 64),
                    in};
            it.batch.skin = r;
            items.push_back(it);
        }
        buildBatches();
        // upload writes into whichever array buffer is bound, so the instance buffer is bound
        // right before it.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        upload(instances, instanceCapacity);
        return mainFrom;
    }

    // Renders the runs before `end`, the shadow part of the list, from the light's view.
    // ensureShadowMap has to have attached the texture and prepareBatches to have uploaded the
    // instances by then.
    void drawShadowMap(const RenderFrame& f, size_t end) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths away from the light, more so on steep slopes, so a surface does
        // not shadow itself. The bias in kMeshFs comes on top.
        glPolygonOffset(1.5f, 3.0f);
        // -1 matches neither kind, so the first run sets a program. The light matrix is sent again
        // at a switch because uniform values belong to a program.
        int program = -1;
        for (size_t i = 0; i < end; ++i) {
            const bool skinned = batches[i].skin != nullptr;
            if (int(skinned) != program) {
                program = int(skinned);
                glUseProgram(skinned ? depthSkinnedProgram : depthProgram);
                glUniformMatrix4fv(skinned ? depthSkinnedLightViewProj : depthLightViewProj, 1, GL_FALSE,
                                   glm::value_ptr(f.lightViewProj));
            }
            drawBatch(batches[i], true, depthSkinnedBones);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_CULL_FACE);
    }

    // A variant of the mesh program, built on first use.
    MeshProgram& meshProgram(int v) {
        MeshProgram& mp = meshPrograms[v];
        if (mp.program) return mp;
        // The prelude opens with #version, which GLSL wants ahead of all other code, so the
        // defines can only follow it.
        std::string head = es ? kEsPrelude : kDesktopPrelude;
        if (v & kTextured) head += "#define TEXTURED\n";
        if (v & kShadowed) head += "#define SHADOWS\n";
        if (v & kFlatNormals) head += "#define FLAT_NORMALS\n";
        if (v & kSquareFaces) head += "#define SQUARE_FACES\n";
        if (v & kSkinned) head += "#define SKINNED\n";
        if (v & kUvMapped) head += "#define UV_MAPPED\n";
        // The constructor builds variant 0 alone, so other variants compile in the middle of the
        // first frame that shows them, and one that does not build throws from there.
        mp.program = link(head.c_str(), kMeshVs.c_str(), kMeshFs, "mesh");
        auto u = [&](const char* n) { return glGetUniformLocation(mp.program, n); };
        mp.viewProj = u("uViewProj");
        mp.lightViewProj = u("uLightViewProj");
        mp.lightDir = u("uLightDir");
        mp.lightColor = u("uLightColor");
        mp.ambient = u("uAmbient");
        mp.shadowMap = u("uShadowMap");
        mp.cameraPos = u("uCameraPos");
        mp.shadowDistance = u("uShadowDistance");
        mp.surface = u("uSurface");
        mp.bones = u("uBones");
        mp.surfaceImage = u("uSurfaceImage");
        mp.skyHorizon = u("uSkyHorizon");
        mp.fog = u("uFog");
        return mp;
    }

    // Sets a mesh program variant's frame-wide uniforms.
    void useMeshProgram(const RenderFrame& f, const glm::mat4& viewProj, int variant) {
        const MeshProgram& mp = meshProgram(variant);
        glUseProgram(mp.program);
        glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniformMatrix4fv(mp.lightViewProj, 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
        vec3 dir = normalizedOrZero(f.lightDirection);
        glUniform3f(mp.lightDir, dir.x, dir.y, dir.z);
        glUniform3f(mp.lightColor, f.lightColor.r, f.lightColor.g, f.lightColor.b);
        glUniform3f(mp.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
        glUniform3f(mp.cameraPos, f.cameraPosition.x, f.cameraPosition.y, f.cameraPosition.z);
        glUniform1f(mp.shadowDistance, f.settings.shadowDistance);
        // A shadow sampler and a plain one must not point at the same unit in one draw, and both
        // start out at 0. Units 0 and 1 match the bindings made in drawMeshes.
        glUniform1i(mp.shadowMap, 0);
        glUniform1i(mp.surface, 1);
        // Fog needs a sky and an end beyond its start, so the division is by a positive length: 40
        // and 160 give 1 / 120, and a point 100 units away gets (100 - 40) / 120 = 0.5. Otherwise
        // a start of 1e30 and a factor of 0 make the shader's fog 0.
        const bool fog = f.sky && f.fogEnd > f.fogStart;
        glUniform3f(mp.skyHorizon, f.skyHorizon.r, f.skyHorizon.g, f.skyHorizon.b);
        glUniform2f(mp.fog, fog ? f.fogStart : 1e30f, fog ? 1.0f / (f.fogEnd - f.fogStart) : 0.0f);
    }

    // Draws the runs from `from` on, changing program, texture and blending only where
    // neighbouring runs differ, and puts the sky between the opaque runs and the see-through ones.
    void drawMeshes(const RenderFrame& f, const glm::mat4& viewProj, size_t from) {
        applyTextureDetail(f.settings.textureDetailLimit);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, surfaceTex);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        int variant = -1;
        // Not a name a run carries, so the first run binds its texture and sets surfaceImage.
        GLuint texture = ~0u;
        bool blending = false;
        bool skyDrawn = !f.sky;
        for (size_t i = from; i < batches.size(); ++i) {
            const Batch& b = batches[i];
            // The sky fills what the opaque surfaces left, before see-through ones blend over it.
            if (b.blend && !skyDrawn) {
                drawSky(f, viewProj);
                skyDrawn = true;
                // drawSky has switched programs, so the coming run must set its own even if its
                // variant is that of the run before.
                variant = -1;
            }
            if (b.variant != variant) {
                useMeshProgram(f, viewProj, variant = b.variant);
                // surfaceImage is a uniform of each program separately, so after a switch it has
                // to be set even when the texture stays the same.
                texture = ~0u;
            }
            if (b.texture != texture) {
                texture = b.texture;
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, texture ? texture : surfaceTex);
                glActiveTexture(GL_TEXTURE0);
                glUniform1f(meshPrograms[variant].surfaceImage, texture ? 1.0f : 0.0f);
            }
            // See-through materials blend over what is already drawn; the output keeps its alpha.
            if (b.blend != blending) {
                blending = b.blend;
                if (blending) {
                    glEnable(GL_BLEND);
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
                } else {
                    glDisable(GL_BLEND);
                }
            }
            drawBatch(b, false, meshProgram(variant).bones);
        }
        // Reached when there were no see-through runs, or no runs at all: the sky then comes last.
        if (!skyDrawn) drawSky(f, viewProj);
        glDisable(GL_BLEND);
        // drawBatch leaves culling as its last run needed it. The particles and ribbons that
        // follow do not set it themselves and must show from both sides, so it goes off here.
        glDisable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }

    // The gradient sky over every pixel still at the far plane.
    void drawSky(const RenderFrame& f, const glm::mat4& viewProj) {
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        // The sky's triangle lies at depth 1, the value the buffer was cleared to. LEQUAL lets it
        // pass there and fail wherever something nearer was drawn, while LESS would reject it
        // everywhere. Depth writes are off meanwhile, and both settings return to what the other
        // draws expect.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glUseProgram(skyProgram);
        // The shader takes the near and the far point of each corner back into the world and
        // subtracts them, so the camera's position drops out and a view direction remains.
        const glm::mat4 inv = glm::inverse(viewProj);
        glUniformMatrix4fv(skyInvViewProj, 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3f(skyZenith, f.skyZenith.r, f.skyZenith.g, f.skyZenith.b);
        glUniform3f(skyHorizon, f.skyHorizon.r, f.skyHorizon.g, f.skyHorizon.b);
        glUniform3f(skyGround, f.skyGround.r, f.skyGround.g, f.skyGround.b);
        // lightDirection is the way the light travels, as the mesh shader's dot product with its
        // negative shows, so the sun lies the other way.
        const vec3 sun = -normalizedOrZero(f.lightDirection);
        glUniform3f(skySunDir, sun.x, sun.y, sun.z);
        glUniform3f(skySunColor, f.lightColor.r, f.lightColor.g, f.lightColor.b);
        glUniform1f(skySunGlow, f.sunGlow);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        ++stats.triangles;
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }

    // A ribbon through `points` facing the camera; width and colour per point.
    template <class PointFn>
    void ribbon(int count, vec3 camera, PointFn point) {
        // A point yields two edge vertices, a and b, and two neighbouring points make one quad of
        // two triangles. Neighbouring quads share their edge vertices, so the ribbon has no gaps
        // at bends. Fewer than two points add no vertices.
        vec3 prevA{}, prevB{};
        vec4 prevColor{};
        for (int i = 0; i < count; ++i) {
            auto [p, halfWidth, color] = point(i);
            // The direction at a point runs from its predecessor to its successor; at the ends the
            // point itself stands in for the neighbour it lacks. Crossing that direction with the
            // one to the camera gives the sideways step, which turns the ribbon's flat side to the
            // viewer.
            vec3 before = std::get<0>(point(std::max(i - 1, 0)));
            vec3 after = std::get<0>(point(std::min(i + 1, count - 1)));
            vec3 side = normalizedOrZero(glm::cross(after - before, camera - p)) * halfWidth;
            vec3 a = p - side, b = p + side;
            if (i > 0) {
                colorVerts.insert(colorVerts.end(), {{prevA, prevColor},
                                                     {prevB, prevColor},
                                                     {b, color},
                                                     {prevA, prevColor},
                                                     {b, color},
                                                     {a, color}});
            }
            prevA = a;
            prevB = b;
            prevColor = color;
        }
    }

    // Computes the vertices of lines, trails and particles on the CPU; drawEffects uploads and
    // draws them later in the frame. Before that, draw looks at the lists to see whether the world
    // has anything to show.
    void buildEffects(const RenderFrame& f) {
        colorVerts.clear();
        vec3 cam = f.cameraPosition;
        for (const LineRenderer* l : f.lines) {
            vec4 c = toVec4(l->color);
            float hw = l->width * 0.5f;
            ribbon(l->positionCount(), cam, [&](int i) { return std::tuple{l->worldPosition(i), hw, c}; });
        }
        for (const TrailRenderer* t : f.trails) {
            int n = t->pointCount();
            vec4 head = toVec4(t->color), tail = toVec4(t->endColor);
            ribbon(n, cam, [&](int i) {
                // Width and colour both follow k, so a trail widens from nothing at the oldest
                // point to its full width at the newest. A single point takes 1, which avoids
                // dividing by zero.
                float k = n > 1 ? float(i) / float(n - 1) : 1.0f;  // 0 at the oldest point
                return std::tuple{t->point(i).position, t->width * 0.5f * k, glm::mix(tail, head, k)};
            });
        }
        // Camera axes in world space, for facing quads.
        vec3 right(f.view[0][0], f.view[1][0], f.view[2][0]);
        // The rows of the view matrix's rotation are the camera's axes in the world, since the
        // inverse of a rotation is its transpose. glm indexes the column first, so the second row
        // is [0][1], [1][1], [2][1].
        vec3 up(f.view[0][1], f.view[1][1], f.view[2][1]);
        vec3 forward = normalizedOrZero(f.cameraForward);
        spriteVerts.clear();
        spriteRuns.clear();
        for (const ParticleSystem* ps : f.particles) {
            const Bitmap* sprite = ps->spriteImage();
            // first is noted before the system's quads are added and count is worked out after, so
            // a system without live particles leaves no run.
            SpriteRun run{sprite ? textures.texture(*sprite, false) : whiteTex, ps->additive,
                          GLsizei(spriteVerts.size()), 0};
            for (auto& p : ps->particles()) {
                const vec4 c = toVec4(ps->colorAt(p));
                const float h = ps->sizeAt(p) * 0.5f;
                vec3 r = right * h, u = up * h;
                if (ps->stretch > 0) {
                    // A streak: the quad's long side along the motion as the camera sees it.
                    vec3 along = p.velocity - forward * glm::dot(p.velocity, forward);
                    const float len = glm::length(along);
                    // With size 0.2, a speed of 5 across the view and a stretch of 0.1 the half
                    // length is 0.1 + 5 * 0.1 / 2 = 0.35: a streak 0.7 long and 0.2 wide. A
                    // particle at rest, or moving straight along the view, has no such direction
                    // and stays an upright square.
                    if (len > 1e-4f) {
                        r = along / len * (h + len * ps->stretch * 0.5f);
                        u = normalizedOrZero(glm::cross(forward, along)) * h;
                    }
                }
                const vec3 q = p.position;
                // The second texture coordinate is 1 at the lower corners, because the rows of a
                // picture run from the top.
                spriteVerts.insert(spriteVerts.end(), {{q - r - u, c, {0, 1}},
                                                       {q + r - u, c, {1, 1}},
                                                       {q + r + u, c, {1, 0}},
                                                       {q - r - u, c, {0, 1}},
                                                       {q + r + u, c, {1, 0}},
                                                       {q - r + u, c, {0, 0}}});
            }
            run.count = GLsizei(spriteVerts.size()) - run.first;
            if (run.count > 0) spriteRuns.push_back(run);
        }
    }

    void drawParticles(const glm::mat4& viewProj) {
        if (spriteVerts.empty()) return;
        glUseProgram(spriteProgram);
        glUniformMatrix4fv(spriteViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform1i(spriteSampler, 0);
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        upload(spriteVerts, spriteCapacity);
        glEnable(GL_BLEND);
        // Particles are still tested against the scene's depth but do not write their own, so
        // overlapping quads do not cut holes into one another.
        glDepthMask(GL_FALSE);
        glActiveTexture(GL_TEXTURE0);
        for (const SpriteRun& run : spriteRuns) {
            // The output keeps its alpha, as see-through surfaces leave it.
            if (run.additive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glDrawArrays(GL_TRIANGLES, run.first, run.count);
            ++stats.drawCalls;
            stats.triangles += int64_t(run.count / 3);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void drawEffects(const glm::mat4& viewProj) {
        drawParticles(viewProj);
        // Ribbons come after the particles and so blend over them, all of them in one draw call.
        if (colorVerts.empty()) return;
        glUseProgram(colorProgram);
        glUniformMatrix4fv(colorViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glBindVertexArray(colorVao);
        glBindBuffer(GL_ARRAY_BUFFER, colorVbo);
        upload(colorVerts, colorCapacity);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(colorVerts.size()));
        ++stats.drawCalls;
        stats.triangles += int64_t(colorVerts.size() / 3);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Streams a vertex list into the bound array buffer, growing it only when it must.
    template <class V>
    static void upload(const std::vector<V>& verts, size_t& capacity) {
        size_t bytes = verts.size() * sizeof(V);
        if (bytes > capacity) {
            // Growing to at least double keeps reallocation rare: with 1000 bytes held, a list of
            // 1100 gets 2000. The storage does not shrink again. The capacity handed in must be
            // that of the buffer bound at the moment, or the copy below could run past the
            // buffer's end.
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), verts.data());
    }

    // Two triangles for the rectangle from a to b, with uvA at a and uvB at b. A vertical flip of
    // the picture is already in the coordinates handed in.
    void quad(vec2 a, vec2 b, vec2 uvA, vec2 uvB, vec4 c, float textured) {
        uiVerts.insert(uiVerts.end(), {{{a.x, a.y}, {uvA.x, uvA.y}, c, textured},
                                       {{b.x, a.y}, {uvB.x, uvA.y}, c, textured},
                                       {{b.x, b.y}, {uvB.x, uvB.y}, c, textured},
                                       {{a.x, a.y}, {uvA.x, uvA.y}, c, textured},
                                       {{b.x, b.y}, {uvB.x, uvB.y}, c, textured},
                                       {{a.x, b.y}, {uvA.x, uvB.y}, c, textured}});
    }

    // Texture coordinates of a point of a sprite's rectangle: the picture's rows run top down.
    static vec2 spriteUv(const RenderFrame::UiRect& r, vec2 p) {
        // r.min gives (0, 1) and r.max gives (1, 0). The floor on the size keeps an empty
        // rectangle from dividing by zero.
        vec2 size = glm::max(r.max - r.min, vec2(1e-6f));
        return {(p.x - r.min.x) / size.x, (r.max.y - p.y) / size.y};
    }

    // Sets the sprite texture of the vertices that follow, opening a new batch only when it changes.
    void useSprite(GLuint texture) {
        // A batch without a sprite adopts the first one that comes, because its plain and text
        // vertices do not show the sprite. So a rectangle, sprite A, a text, sprite A again and
        // sprite B make two batches, the second starting at B.
        if (uiBatches.empty() || (uiBatches.back().sprite != 0 && uiBatches.back().sprite != texture))
            uiBatches.push_back({uiVerts.size(), texture});
        else
            uiBatches.back().sprite = texture;
    }

    // Turns one rectangle into vertices in one of three ways: nine pieces for a sprite with
    // borders, where fill and radial play no part once the fill is above 0; a pie; or a single
    // quad cut down to its fill.
    void uiRect(const RenderFrame::UiRect& r) {
        float fill = std::clamp(r.fill, 0.0f, 1.0f);
        if (fill <= 0 || r.color.a <= 0) return;
        vec4 c = toVec4(r.color);
        const float textured = r.sprite ? 2.0f : 0.0f;
        // Called before the vertices are added, since a new batch starts at the current end of
        // uiVerts.
        if (r.sprite) useSprite(textures.texture(*r.sprite, false));
        if (r.sprite && r.border != vec4(0)) {
            const vec2 spriteSize(float(r.sprite->width), float(r.sprite->height));
            for (const SlicePiece& p : nineSlice(r.min, r.max, spriteSize, r.border, r.borderScale))
                if (p.max.x > p.min.x && p.max.y > p.min.y) quad(p.min, p.max, p.uvMin, p.uvMax, c, textured);
            return;
        }
        if (r.radial) {
            radialFill(r, fill, c, textured);
            return;
        }
        vec2 a = r.min, b = r.max;
        // Moves the side opposite the origin: 0 fills from the left, 1 from the bottom, 2 from the
        // right and other values from the top, a numbering unlike that of radialFill. Between x =
        // 0 and 200 a fill of 0.25 ends at 50. The texture coordinates are taken at the moved
        // corners, so a sprite is cropped and not squeezed.
        switch (r.fillOrigin) {
            case 0:
                b.x = a.x + (b.x - a.x) * fill;
                break;
            case 1:
                b.y = a.y + (b.y - a.y) * fill;
                break;
            case 2:
                a.x = b.x - (b.x - a.x) * fill;
                break;
            default:
                a.y = b.y - (b.y - a.y) * fill;
                break;
        }
        quad(a, b, spriteUv(r, a), spriteUv(r, b), c, textured);
    }

    // A pie of the rectangle: from the origin side's middle, sweeping `fill` of a turn.
    void radialFill(const RenderFrame::UiRect& r, float fill, vec4 c, float textured) {
        constexpr float kPi = 3.14159265f;
        vec2 centre = (r.min + r.max) * 0.5f, half = (r.max - r.min) * 0.5f;
        if (half.x <= 0 || half.y <= 0) return;
        // Origins 0 bottom, 1 right, 2 top, 3 left.
        const float startAngles[] = {-kPi / 2, 0, kPi / 2, kPi};
        // Angles here are counter-clockwise from +x with y up. Places along the sweep are measured
        // as the angle travelled from start, and sign turns them back into real angles.
        float start = startAngles[std::clamp(r.fillOrigin, 0, 3)];
        float sign = r.clockwise ? -1.0f : 1.0f;
        float sweep = fill * 2 * kPi;
        // Straight runs between the sweep's ends and the corners it passes keep the pie exact.
        auto emit = [&](float a0, float a1) {
            // One triangle from the centre to two points on the rectangle's edge. Its winding
            // depends on the direction of the sweep, which has no effect as the interface is drawn
            // without culling.
            vec2 p0 = rectBoundary(centre, half, start + sign * a0),
                 p1 = rectBoundary(centre, half, start + sign * a1);
            uiVerts.insert(uiVerts.end(), {{centre, spriteUv(r, centre), c, textured},
                                           {p0, spriteUv(r, p0), c, textured},
                                           {p1, spriteUv(r, p1), c, textured}});
        };
        float corner[4];
        for (int k = 0; k < 4; ++k) {
            // k = 0 to 3 are the upper right, upper left, lower left and lower right corners.
            vec2 d((k == 0 || k == 3) ? half.x : -half.x, k < 2 ? half.y : -half.y);
            // The difference to start is at most one full turn either way, so the two turns added
            // below keep fmod from seeing a negative number.
            float a = std::atan2(d.y, d.x);
            // Angle travelled from the start in the sweep direction, 0..2pi.
            float t = std::fmod(sign * (a - start) + 4 * kPi, 2 * kPi);
            corner[k] = t;
        }
        // Sorted, the corners come in the order the sweep meets them. On a square, from the top,
        // clockwise and with a fill of 0.25, the sweep is 90 degrees and the corners lie at 45,
        // 135, 225 and 315: the loop emits 0 to 45 and the last call 45 to 90. A full turn makes
        // five triangles.
        std::sort(corner, corner + 4);
        float at = 0;
        for (float t : corner)
            if (t > at && t < sweep) {
                emit(at, t);
                at = t;
            }
        emit(at, sweep);
    }

    void uiText(const RenderFrame::UiText& t) {
        if (!font.loaded() || t.color.a <= 0) return;
        quads.clear();
        font.layout(t.text, t.fontSize, t.min, t.max, t.alignX, t.alignY, quads);
        vec4 c = toVec4(t.color);
        // The 1 marks glyphs, which take their coverage from the font atlas. They fit into any
        // batch, whatever its sprite, so a text does not split one.
        for (auto& q : quads) quad(q.min, q.max, q.uvMin, q.uvMax, c, 1);
    }

    void drawInterface(const RenderFrame& f) {
        uiVerts.clear();
        uiBatches.clear();
        // A first batch without a sprite, so that texts and plain rectangles have one to belong
        // to.
        uiBatches.push_back({0, 0});
        // Rectangles and texts are appended in this order and drawn in it, so later items lie on
        // top. An entry whose index is past the end of its list is skipped.
        for (auto& item : f.uiOrder) {
            if (item.isText) {
                if (item.index < f.uiTexts.size()) uiText(f.uiTexts[item.index]);
            } else if (item.index < f.uiRects.size()) {
                uiRect(f.uiRects[item.index]);
            }
        }
        if (uiVerts.empty()) return;
        glUseProgram(uiProgram);
        glUniform2f(uiScreen, float(f.width), float(f.height));
        glUniform1i(uiAtlas, 0);
        glUniform1i(uiSprite, 1);
        glActiveTexture(GL_TEXTURE0);
        // The atlas stays on unit 0 for all batches, while the loop below changes unit 1.
        glBindTexture(GL_TEXTURE_2D, fontTex);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        upload(uiVerts, uiCapacity);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE1);
        for (size_t i = 0; i < uiBatches.size(); ++i) {
            size_t end = i + 1 < uiBatches.size() ? uiBatches[i + 1].first : uiVerts.size();
            // A batch without a sprite still needs a texture on the unit; the atlas serves.
            glBindTexture(GL_TEXTURE_2D, uiBatches[i].sprite ? uiBatches[i].sprite : fontTex);
            glDrawArrays(GL_TRIANGLES, GLint(uiBatches[i].first), GLsizei(end - uiBatches[i].first));
            ++stats.drawCalls;
        }
        stats.triangles += int64_t(uiVerts.size() / 3);
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void draw(const RenderFrame& f, GLuint output) {
        int w = std::max(1, f.width), h = std::max(1, f.height);
        purgeExpiredMeshes();
        stats = FrameStats{};

        // Sets the state the passes take for granted. The previous frame ended with the depth test
        // off, and with the depth mask off the clears below would leave old depths standing.
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);

        // Each mesh is looked up (and uploaded if new) once for both passes.
        frameGpu.clear();
        skinnedGpu.clear();
        skinnedCasterGpu.clear();
        casterGpu.clear();
        // Cleared here too, because buildEffects does not run without a camera; vertices of an
        // earlier frame would otherwise count as something to draw.
        colorVerts.clear();
        spriteVerts.clear();
        bool anyMesh = false;
        if (f.hasCamera) {
            for (auto& d : f.meshes) {
                frameGpu.push_back(gpuMesh(*d.mesh));
                anyMesh = anyMesh || frameGpu.back();
            }
            for (auto& d : f.shadowCasters) casterGpu.push_back(gpuMesh(*d.mesh));
            for (const SkinnedMeshRenderer* r : f.skinned) {
                skinnedGpu.push_back(gpuMesh(r->mesh()));
                anyMesh = anyMesh || skinnedGpu.back();
            }
            for (const SkinnedMeshRenderer* r : f.skinnedShadowCasters)
                skinnedCasterGpu.push_back(gpuMesh(r->mesh()));
            buildEffects(f);
        }
        if (!anyMesh && colorVerts.empty() && spriteVerts.empty() && !f.sky) {
            // Nothing in the world to draw (a menu): the scaled, post-processed picture of a plain
            // background is that background, so the output is cleared to it without the two
            // full-screen passes, which are most of a menu frame's cost on a software renderer.
            glBindFramebuffer(GL_FRAMEBUFFER, output);
            glViewport(0, 0, w, h);
            glClearColor(f.background.r, f.background.g, f.background.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            drawInterface(f);
            glBindVertexArray(0);
            glUseProgram(0);
            return;
        }
        const float scale = std::clamp(f.settings.renderScale, 0.1f, 1.0f);
        // 1920 x 1080 at a scale of 0.5 is drawn at 960 x 540 and then stretched. The floor of 1
        // keeps a tiny window from rounding to an empty target.
        const int sw = std::max(1, int(std::lround(w * scale))),
                  sh = std::max(1, int(std::lround(h * scale)));
        const float aberration =
            f.postProcessing ? std::clamp(f.chromaticAberration, 0.0f, 1.0f) * kAberrationSpread : 0.0f;
        // The scene goes through its own target only when something reads it back: the
        // aberration pass, or the upscale at a render scale below one. Otherwise it is drawn
        // straight into the output.
        const bool post = aberration > 0;
        const bool target = post || sw != w || sh != h;
        if (target)
            ensureSceneTarget(sw, sh);
        else
            releaseSceneTarget();
        drawnW = sw;
        drawnH = sh;

        const bool shadows = f.hasCamera && f.shadowMapSize > 0 &&
                             (!f.shadowCasters.empty() || !f.skinnedShadowCasters.empty());
        ensureShadowMap(f.shadowMapSize);
        stats.shadowMapSize = f.shadowMapSize;
        // Runs before either pass draws, since the passes read the instances it uploads; the index
        // it returns divides the runs between them.
        const size_t mainFrom = prepareBatches(f, shadows);
        if (shadows) drawShadowMap(f, mainFrom);

        // Bound here whatever came before, because ensureSceneTarget and the shadow pass can leave
        // other framebuffers bound.
        glBindFramebuffer(GL_FRAMEBUFFER, target ? sceneFbo : output);
        glViewport(0, 0, target ? sceneW : w, target ? sceneH : h);
        glClearColor(f.background.r, f.background.g, f.background.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (f.hasCamera) {
            glm::mat4 viewProj = f.projection * f.view;
            drawMeshes(f, viewProj, mainFrom);
            drawEffects(viewProj);
        }

        // The full-screen triangle and the interface are drawn at one fixed depth and would fail
        // against nearer parts of the scene; from here on the drawing order alone decides.
        glDisable(GL_DEPTH_TEST);
        if (target) {
            // The upscale, with the colour channels pulled apart when the aberration is on.
            glBindFramebuffer(GL_FRAMEBUFFER, output);
            glViewport(0, 0, w, h);
            glUseProgram(postProgram);
            glUniform1i(postScene, 0);
            glUniform1f(postAberration, aberration);
            glActiveTexture(GL_TEXTURE0);
            // sceneColor filters linearly, which does the smoothing when the picture is stretched.
            glBindTexture(GL_TEXTURE_2D, sceneColor);
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats.drawCalls;
            ++stats.triangles;
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // Two separate facts: the target may be in use for the upscale alone, with no aberration.
        stats.sceneTarget = target;
        stats.postPass = post;

        // Drawn after the upscale and in output pixels, so texts stay sharp at a low render scale.
        drawInterface(f);
        glBindVertexArray(0);
        glUseProgram(0);
    }
};

GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, which unique_ptr needs in order to delete it.
GlBackend::~GlBackend() = default;

void GlBackend::drawFrame(const RenderFrame& frame) {
    impl_->draw(frame, output_);
    // Has to follow draw, which resets the statistics and settles the buffer sizes that are
    // counted.
    impl_->countMemory();
    ++framesDrawn_;
}

// Refers to the live counters, which the next drawFrame overwrites.
const GlBackend::FrameStats& GlBackend::frameStats() const { return impl_->stats; }

std::vector<uint8_t> GlBackend::readPixels(int width, int height) const {
    // Four bytes per pixel, with the rows from the bottom up as OpenGL delivers them. A zero or
    // negative size gives an empty result without touching GL.
    std::vector<uint8_t> px(size_t(std::max(0, width)) * size_t(std::max(0, height)) * 4);
    if (px.empty()) return px;
    // Reads the output, so the pixels include the upscale and the interface rather than the scene
    // target's picture.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

unsigned GlBackend::takeError() const {
    // The first error reported is the one returned. The loop takes the others out of the way, so
    // that a later call reports what happened since.
    const GLenum first = glGetError();
    // Each kind of error is queued once; a lost context reports one on every call, hence the bound.
    for (int i = 0; i < 8 && first != GL_NO_ERROR; ++i)
        if (glGetError() == GL_NO_ERROR) break;
    return first;
}

bool GlBackend::isEs() const { return impl_->es; }
// The size the world was last drawn at, below the output's at a reduced render scale. A frame with
// nothing in the world leaves it as it was.
int GlBackend::sceneWidth() const { return impl_->drawnW; }
int GlBackend::sceneHeight() const { return impl_->drawnH; }

std::string GlBackend::rendererName() {
    const GLubyte* s = glGetString(GL_RENDERER);
    // glGetString gives null on an error, for instance without a current context; the name is then
    // empty, as a std::string must not be made from null.
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace tb
