/*
 * Advances time-based effects, then turns the scene into one RenderFrame for the backend.
 * afterSequences() steps particles and trails; render() then has buildFrame() fill the camera,
 * light and settings and, if the backend wants them, the draw lists, with the interface last. The
 * same frame object is refilled each time, so its vectors keep their capacity and fields not reset
 * keep their old values. Its lists point into live components, which must stay unchanged until
 * drawFrame() returns.
 */
#include "platform/render/RenderSystem.h"

#include "platform/core/Engine.h"
#include "platform/geometry/MeshFilter.h"
#include "platform/render/Camera.h"
#include "platform/render/ChromaticAberration.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullBackend.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tb {

RenderSystem::RenderSystem(Engine& engine) : engine_(engine), backend_(std::make_unique<NullBackend>()) {}
RenderSystem::~RenderSystem() = default;

// A null argument falls back to the null backend, so backend_ is never empty and the other methods
// use it unchecked.
void RenderSystem::setBackend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullBackend>();
}

RenderSettings& RenderSystem::settings() { return engine_.extension<RenderSettings>(); }

// Particles advance by the frame's delta, while trails take the absolute clock because their
// points store a time of birth.
void RenderSystem::afterSequences() {
    float dt = engine_.time.deltaTime;
    for (ParticleSystem* p : particles_) p->simulate(dt);
    for (TrailRenderer* t : trails_) t->sample(engine_.time.time);
}

void RenderSystem::render() {
    bool lists = backend_->wantsDrawLists();
    buildFrame(lists);
    backend_->drawFrame(frame_);
}

void RenderSystem::buildFrame(bool withLists) {
    RenderFrame& f = frame_;
    f.clearLists();
    f.frameNumber = engine_.time.frameCount;
    // At least one pixel each way keeps the aspect ratio below from dividing by zero.
    f.width = std::max(1, engine_.screenWidth);
    f.height = std::max(1, engine_.screenHeight);
    f.settings = settings();

    Camera* cam = Camera::main(engine_);
    // Without a camera, the matrices, position and background keep their last values, so hasCamera
    // must be checked before the view is used.
    f.hasCamera = cam != nullptr;
    f.postProcessing = false;
    f.chromaticAberration = 0;
    if (cam) {
        f.view = cam->viewMatrix();
        f.projection = cam->projectionMatrix(float(f.width) / float(f.height));
        f.cameraPosition = cam->transform().position();
        f.cameraForward = cam->transform().forward();
        f.fieldOfView = cam->fieldOfView;
        f.background = cam->backgroundColor;
        f.postProcessing = cam->renderPostProcessing;
        // active() returns only volumes that have a profile, so it is used unchecked here.
        // Intensity 0.8 at weight 0.5 gives a strength of 0.4.
        if (f.postProcessing)
            if (PostProcessVolume* vol = PostProcessVolume::active(engine_))
                if (auto* ca = vol->profile->find<ChromaticAberration>(); ca && ca->active)
                    f.chromaticAberration =
                        std::clamp(ca->intensity * std::clamp(vol->weight, 0.0f, 1.0f), 0.0f, 1.0f);
    }

    const Light* sun = nullptr;
    // One light reaches the frame: the most intense, or the first registered when several are
    // equal.
    for (const Light* l : lights_)
        if (!sun || l->intensity > sun->intensity) sun = l;
    if (sun) {
        f.lightDirection = sun->transform().forward();
        // Intensity is folded into the colour, so a channel may exceed 1: 0.8 at intensity 2
        // becomes 1.6.
        f.lightColor = {sun->color.r * sun->intensity, sun->color.g * sun->intensity,
                        sun->color.b * sun->intensity, 1};
        f.lightShadows = sun->shadows;
    } else {
        // A scene with no registered light gets a slanted white one with shadows, so its objects
        // are not left to ambient light alone.
        f.lightDirection = glm::normalize(vec3(0.35f, -1, 0.55f));
        f.lightColor = {1, 1, 1, 1};
        f.lightShadows = true;
    }

    if (!withLists) return;
    for (MeshRenderer* r : meshes_) {
        auto* filter = r->gameObject().getComponent<MeshFilter>();
        if (!filter || !filter->mesh()) continue;
        // Stores the address of the filter's own shared pointer, which takes no share in the
        // mesh's ownership.
        f.meshes.push_back({r->transform().localToWorld(), &filter->mesh(), r});
    }
    // Lines, like the trails below, need two points to form a segment.
    for (LineRenderer* l : lines_)
        if (l->positionCount() >= 2) f.lines.push_back(l);
    for (ParticleSystem* p : particles_)
        if (p->particleCount() > 0) f.particles.push_back(p);
    for (TrailRenderer* t : trails_)
        if (t->pointCount() >= 2) f.trails.push_back(t);
    gatherInterface();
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
        // A nested canvas is not a root: it is drawn while walking its root's tree, and its own
        // sorting order is not consulted.
        if (canvas && canvas->enabled() && Canvas::rootOf(go) == canvas)
            rootCanvases_.push_back({canvas->sortingOrder, i, &go});
    }
    // Canvases were collected in scene order, and a stable sort keeps that order among equal
    // sorting orders.
    std::stable_sort(
        rootCanvases_.begin(), rootCanvases_.end(),
        [](const RootCanvas& a, const RootCanvas& b) { return a.sortingOrder < b.sortingOrder; });
    for (auto& rc : rootCanvases_) gatherGraphics(*rc.object);
}

void RenderSystem::gatherGraphics(GameObject& go) {
    RenderFrame& f = frame_;
    // A disabled canvas hides its object and everything below it. This needs a pass of its own,
    // since the canvas may come after a graphic in the component list.
    for (auto& c : go.components()) {
        if (c->destroyed()) continue;
        if (auto* cv = dynamic_cast<const Canvas*>(c.get()); cv && !cv->enabled()) return;
    }
    if (auto* rt = go.getComponent<RectTransform>()) {
        Rect r{};
        bool haveRect = false;
        for (auto& c : go.components()) {
            auto* g = dynamic_cast<const Graphic*>(c.get());
            if (!g || g->destroyed() || !g->enabled()) continue;
            Color color = g->drawColor();
            if (color.a <= 0) continue;
            // The rectangle is worked out once, and only if the object has something visible to
            // draw.
            if (!haveRect) {
                r = rt->screenRect();
                haveRect = true;
            }
            if (auto* img = dynamic_cast<const Image*>(g)) {
                RenderFrame::UiRect u{r.min, r.max, color};
                if (img->type == ImageType::Filled) {
                    // The image's origin is 0 or 1 along its axis, while the frame numbers the
                    // sides 0 left, 1 bottom, 2 right, 3 top. Horizontal 1 thus becomes 2, and
                    // vertical 0 becomes 1.
                    u.fill = img->fillAmount();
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
                // The index is the size before the push, so this line must come before the
                // rectangle is added.
                f.uiOrder.push_back({false, f.uiRects.size()});
                f.uiRects.push_back(u);
            } else if (auto* txt = dynamic_cast<const Text*>(g)) {
                if (txt->text.empty()) continue;
                // For example, 5 is the middle row's right column: 5 % 3 - 1 = 1 (right) and 1 - 5
                // / 3 = 0 (centre).
                int a = int(txt->alignment);  // rows upper, middle, lower; columns left, centre, right
                RenderFrame::UiText u{r.min,     r.max,    color, txt->text, float(txt->fontSize),
                                      a % 3 - 1, 1 - a / 3};
                f.uiOrder.push_back({true, f.uiTexts.size()});
                f.uiTexts.push_back(u);
            }
        }
    }
    // Children come after their parent's graphics and so cover them. activeSelf is enough, as the
    // walk starts at an object active in the hierarchy and enters only active children.
    for (GameObject* child : go.transform().children())
        if (child->activeSelf() && !child->destroyed()) gatherGraphics(*child);
}

}  // namespace tb
