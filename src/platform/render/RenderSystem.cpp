/*
 * Advances particles and trails once the frame's movement is done, then turns the live scene into
 * one RenderFrame and hands it to the current backend. buildFrame fills the camera,
 * post-processing and light values first, because the mesh culling that follows reads them back
 * from the frame. The gathering steps share the reused frame_, whose lists are emptied at the
 * start of a build and then filled with pointers into live components. A backend that wants no
 * lists still gets the plain values.
 */
#include "platform/render/RenderSystem.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/ChromaticAberration.h"
#include "platform/render/Frustum.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullBackend.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tb {

RenderSystem::RenderSystem(Engine& engine) : engine_(engine), backend_(std::make_unique<NullBackend>()) {}
RenderSystem::~RenderSystem() = default;

// Null puts the null backend back, so backend_ is never empty and render() can use it without a
// check.
void RenderSystem::setBackend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullBackend>();
}

// buildFrame copies these into the frame, so a change made after that shows in the next build.
RenderSettings& RenderSystem::settings() { return engine_.extension<RenderSettings>(); }

void RenderSystem::afterSequences() {
    float dt = engine_.time.deltaTime;
    for (ParticleSystem* p : particles_) p->simulate(dt);
    for (TrailRenderer* t : trails_) t->sample(engine_.time.time);
}

void RenderSystem::render() {
    // Asked anew each frame, so a backend swapped in between frames gets the lists it needs.
    bool lists = backend_->wantsDrawLists();
    buildFrame(lists);
    backend_->drawFrame(frame_);
}

void RenderSystem::buildFrame(bool withLists) {
    RenderFrame& f = frame_;
    f.clearLists();
    f.frameNumber = engine_.time.frameCount;
    // At least one pixel each way: a window of height 0 would otherwise make the aspect ratio
    // divide by zero.
    f.width = std::max(1, engine_.screenWidth);
    f.height = std::max(1, engine_.screenHeight);
    f.settings = settings();

    Camera* cam = Camera::main(engine_);
    f.hasCamera = cam != nullptr;
    // The frame is reused, so what a missing camera or volume would leave unset is cleared here.
    // The other camera values keep their last contents; check hasCamera before reading them.
    f.postProcessing = false;
    f.chromaticAberration = 0;
    f.sky = false;
    if (cam) {
        f.view = cam->viewMatrix();
        f.projection = cam->projectionMatrix(float(f.width) / float(f.height));
        f.cameraPosition = cam->transform().position();
        f.cameraForward = cam->transform().forward();
        f.fieldOfView = cam->fieldOfView;
        f.background = cam->backgroundColor;
        f.sky = cam->sky;
        f.skyZenith = cam->skyZenith;
        f.skyHorizon = cam->skyHorizon;
        f.skyGround = cam->skyGround;
        f.sunGlow = cam->sunGlow;
        f.fogStart = cam->fogStart;
        f.fogEnd = cam->fogEnd;
        f.postProcessing = cam->renderPostProcessing;
        // active() only returns a volume that has a profile, hence no null check on it. The weight
        // is clamped before it scales: intensity 0.8 with weight 0.5 gives 0.4, and with weight
        // 1.5 stays 0.8.
        if (f.postProcessing)
            if (PostProcessVolume* vol = PostProcessVolume::active(engine_))
                if (auto* ca = vol->profile->find<ChromaticAberration>(); ca && ca->active)
                    f.chromaticAberration =
                        std::clamp(ca->intensity * std::clamp(vol->weight, 0.0f, 1.0f), 0.0f, 1.0f);
    }

    const Light* sun = nullptr;
    // The brightest light is the sun. The strict comparison lets the light registered first win a
    // tie.
    for (const Light* l : lights_)
        if (!sun || l->intensity > sun->intensity) sun = l;
    if (sun) {
        f.lightDirection = sun->transform().forward();
        // Intensity is folded into the colour, so channels may pass 1: (1, 0.5, 0) at intensity 2
        // becomes (2, 1, 0).
        f.lightColor = {sun->color.r * sun->intensity, sun->color.g * sun->intensity,
                        sun->color.b * sun->intensity, 1};
        f.lightShadows = sun->shadows;
    } else {
        // With no live light the scene gets a slanting white sun with shadows. All three values
        // are set in both branches, so nothing remains of an earlier light.
        f.lightDirection = glm::normalize(vec3(0.35f, -1, 0.55f));
        f.lightColor = {1, 1, 1, 1};
        f.lightShadows = true;
    }

    if (!withLists) return;
    // Must come after the camera and light blocks, whose view, projection and light direction it
    // uses.
    gatherMeshes(cam);
    // Lines, particles and trails are not culled against the view. They are dropped only when
    // there is nothing to draw, and a line or trail needs two points for one segment.
    for (LineRenderer* l : lines_)
        if (l->positionCount() >= 2) f.lines.push_back(l);
    for (ParticleSystem* p : particles_)
        if (p->particleCount() > 0) f.particles.push_back(p);
    for (TrailRenderer* t : trails_)
        if (t->pointCount() >= 2) f.trails.push_back(t);
    gatherInterface();
}

namespace {

// Shadow map texels per metre of the area it covers: 2048 texels over the default 50 m reach.
constexpr float kShadowTexelsPerMetre = 2048.0f / 100.0f;
// Both limits are multiples of the step, so clamping a rounded size still gives a multiple of it.
constexpr int kShadowMapMin = 512, kShadowMapMax = 2048, kShadowMapStep = 256;

// The light's orthographic view: a square of twice the shadow distance around the camera, with
// casters up to four distances towards the light still shading it.
vec3 lightTravel(vec3 lightDirection) {
    // A zero direction would give lookAt nothing to look along, so it falls back to straight down.
    vec3 dir = normalizedOrZero(lightDirection);
    return dir == vec3(0) ? vec3(0, -1, 0) : dir;
}

// The view is placed at the world origin, not at the camera. Its texel grid thus stays fixed in
// the world for a given light, and only the orthographic window moves with the camera.
glm::mat4 shadowViewProjection(vec3 dir, vec3 cameraPosition, float reach, int mapSize) {
    // An up vector almost parallel to the light would make lookAt degenerate, so steep light uses
    // the z axis.
    vec3 up = std::abs(dir.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(vec3(0), dir, up);
    // Snap the centre to whole shadow texels so shadow edges do not crawl as the camera moves.
    float texel = 2 * reach / float(mapSize);
    vec3 c = vec3(view * vec4(cameraPosition, 1));
    // With reach 50 and 2048 texels a texel is about 0.0488 wide, so x = 10.03 snaps down to texel
    // 205, about 10.01. Depth needs no snapping, as it does not shift texels sideways.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    glm::mat4 proj =
        glm::ortho(c.x - reach, c.x + reach, c.y - reach, c.y + reach, -c.z - 4 * reach, -c.z + 4 * reach);
    return proj * view;
}

}  // namespace

int RenderSystem::shadowMapSizeFor(float shadowDistance) {
    // Written as a negated comparison so that NaN also counts as no shadows.
    if (!(shadowDistance > 0)) return 0;
    float texels = 2 * shadowDistance * kShadowTexelsPerMetre;
    // Distance 20 needs 819.2 texels, which is 3.2 steps, rounded up to 4: 1024. Distance 5 rounds
    // to 256 and is raised to 512. Capping before the conversion keeps a huge distance from
    // overflowing the int.
    int size = int(std::ceil(std::min(texels, float(kShadowMapMax)) / kShadowMapStep)) * kShadowMapStep;
    return std::clamp(size, kShadowMapMin, kShadowMapMax);
}

// The mesh lists: what the camera's view holds, and which casters can throw a shadow onto the
// part of it within the shadow distance.
void RenderSystem::gatherMeshes(const Camera* cam) {
    RenderFrame& f = frame_;
    // Reset before the early return, so a frame without a camera carries no stale shadow map.
    f.lightViewProj = glm::mat4(1);
    f.shadowMapSize = 0;
    if (!cam) return;
    const Frustum view(f.projection * f.view);
    const float distance = f.settings.shadowDistance;
    const bool shadows = f.lightShadows && distance > 0;
    Frustum lightBox, receivers;
    vec3 lightDir(0, -1, 0);
    if (shadows) {
        f.shadowMapSize = shadowMapSizeFor(distance);
        // The covered area never shrinks below one unit each way, even for a tiny shadow distance.
        const float reach = std::max(distance, 1.0f);
        lightDir = lightTravel(f.lightDirection);
        f.lightViewProj = shadowViewProjection(lightDir, f.cameraPosition, reach, f.shadowMapSize);
        lightBox = Frustum(f.lightViewProj);
        // Shadows are drawn only within the shadow distance of the camera: the camera's view cut
        // there holds every receiver.
        float aspect = float(f.width) / float(f.height);
        // Keeps near above zero and far above near, as the perspective matrix needs. Near 0.3, far
        // 1000 and reach 50 cut the view at 50; near 60 with reach 50 gives a far plane of 60.06.
        float nearClip = std::max(cam->nearClip, 1e-4f);
        float farClip = std::clamp(std::min(cam->farClip, reach), nearClip * 1.001f, 1e30f);
        glm::mat4 proj = glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 0.01f, 179.0f)), aspect,
                                          nearClip, farClip);
        receivers = Frustum(proj * f.view);
    }
    // Inside the shadow map, and its box swept along the light as far as any receiver could lie
    // meets the receivers' view.
    auto castsOnReceivers = [&](const Bounds& world) {
        if (!lightBox.intersects(world)) return false;
        // Long enough to pass any receiver: a box 30 from the camera with extents of length 2 and
        // shadow distance 50 is swept 82 units.
        const float sweep =
            glm::length(world.center - f.cameraPosition) + distance + glm::length(world.extents);
        Bounds swept = world;
        // The result is an axis-aligned box around the whole path. It may let through a caster
        // whose shadow misses the view, which costs time but loses no shadow.
        swept.encapsulate(world.min() + lightDir * sweep);
        swept.encapsulate(world.max() + lightDir * sweep);
        return receivers.intersects(swept);
    };
    for (MeshRenderer* r : meshes_) {
        auto* filter = r->gameObject().getComponent<MeshFilter>();
        if (!filter || !filter->mesh()) continue;
        // Must stay a reference: the frame stores its address, and a local copy would be gone
        // after this pass of the loop.
        const std::shared_ptr<Mesh>& mesh = filter->mesh();
        const glm::mat4 model = r->transform().localToWorld();
        const Bounds world = Frustum::transform(r->localBounds(mesh), model);
        // The two tests are independent, since an object outside the view can still throw its
        // shadow into it.
        if (view.intersects(world)) f.meshes.push_back({model, &mesh, r});
        if (shadows && r->castShadows && castsOnReceivers(world))
            f.shadowCasters.push_back({model, &mesh, r});
    }
    // Skinned meshes: their boxes come from the joints, so the pose is made before culling.
    for (SkinnedMeshRenderer* r : skinned_) {
        if (!r->mesh()) continue;
        r->updatePalette();
        const Bounds& world = r->worldBounds();
        if (view.intersects(world)) f.skinned.push_back(r);
        if (shadows && r->castShadows && castsOnReceivers(world)) f.skinnedShadowCasters.push_back(r);
    }
}

// Interface elements in drawing order: root canvases by sorting order (then scene order), each
// depth-first with children over their parents, as the event system hit-tests them.
void RenderSystem::gatherInterface() {
    rootCanvases_.clear();
    const auto& objects = engine_.objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        GameObject& go = *objects[i];
        if (go.destroyed() || !go.activeInHierarchy()) continue;
        auto* canvas = go.getComponent<Canvas>();
        // Nested canvases are left out here because the walk from their root reaches them.
        if (canvas && canvas->enabled() && Canvas::rootOf(go) == canvas)
            rootCanvases_.push_back({canvas->sortingOrder, i, &go});
    }
    // Candidates were added in scene order, so the stable sort alone keeps that order among equal
    // sorting orders.
    std::stable_sort(
        rootCanvases_.begin(), rootCanvases_.end(),
        [](const RootCanvas& a, const RootCanvas& b) { return a.sortingOrder < b.sortingOrder; });
    for (auto& rc : rootCanvases_) gatherGraphics(*rc.object);
}

void RenderSystem::gatherGraphics(GameObject& go) {
    RenderFrame& f = frame_;
    // A separate pass before drawing, because the canvas may come after a graphic in the component
    // list. A disabled canvas hides its whole subtree, as the return also skips the children.
    for (auto& c : go.components()) {
        if (c->destroyed()) continue;
        if (auto* cv = dynamic_cast<const Canvas*>(c.get()); cv && !cv->enabled()) return;
    }
    // An object without a RectTransform draws nothing itself, but its children are still visited.
    if (auto* rt = go.getComponent<RectTransform>()) {
        RectTransform::Frame frame{};
        bool haveRect = false;
        for (auto& c : go.components()) {
            auto* g = dynamic_cast<const Graphic*>(c.get());
            if (!g || g->destroyed() || !g->enabled()) continue;
            Color color = g->drawColor();
            if (color.a <= 0) continue;
            // The screen frame is worked out at most once per object, and only if something
            // visible needs it.
            if (!haveRect) {
                frame = rt->screenFrame();
                haveRect = true;
            }
            const Rect& r = frame.rect;
            if (auto* img = dynamic_cast<const Image*>(g)) {
                RenderFrame::UiRect u{r.min, r.max, color};
                u.sprite = img->sprite.bitmap;
                // Slicing needs a bitmap; without one the image stays a plain rectangle.
                if (img->type == ImageType::Sliced && u.sprite) {
                    u.border = img->border;
                    u.borderScale = frame.scale.y;
                } else if (img->type == ImageType::Filled) {
                    u.fill = img->fillAmount();
                    // The image counts origins per fill method, the frame per side. Horizontal 1
                    // becomes 2 (right), vertical 0 becomes 1 (bottom) and vertical 1 becomes 3
                    // (top); radial origins already match.
                    switch (img->fillMethod) {
                        case FillMethod::Horizontal:
                            u.fillOrigin = img->fillOrigin == 1 ? 2 : 0;
                            break;
                        case FillMethod::Vertical:
                            u.fillOrigin = img->fillOrigin == 1 ? 3 : 1;
                            break;
                        case FillMethod::Radial360:
                            u.radial = true;
                            u.fillOrigin = std::clamp(img->fillOrigin, 0, 3);
                            u.clockwise = img->fillClockwise;
                            break;
                    }
                }
                // Taken before the push, so the size is the index the new rectangle will get.
                f.uiOrder.push_back({false, f.uiRects.size()});
                f.uiRects.push_back(u);
            } else if (auto* txt = dynamic_cast<const Text*>(g)) {
                if (txt->text.empty()) continue;
                // The value splits into column and row: 5 gives 5 % 3 - 1 = 1 (right) and 1 - 5 /
                // 3 = 0 (middle).
                int a = int(txt->alignment);  // rows upper, middle, lower; columns left, centre, right
                // Font sizes are interface pixels, scaled like every other size under the canvas.
                RenderFrame::UiText u{
                    r.min,     r.max,    color, txt->text, float(txt->fontSize) * frame.scale.y,
                    a % 3 - 1, 1 - a / 3};
                f.uiOrder.push_back({true, f.uiTexts.size()});
                f.uiTexts.push_back(u);
            }
        }
    }
    // Children come after the object's own graphics and so paint over them. activeSelf is enough,
    // since the ancestors were checked on the way down.
    for (GameObject* child : go.transform().children())
        if (child->activeSelf() && !child->destroyed()) gatherGraphics(*child);
}

}  // namespace tb
