#pragma once
// The rendering service of an engine (engine.system<RenderSystem>()). Each frame it advances
// particles and trails, then in the render phase gathers the main camera's view and the live
// renderers into a RenderFrame and hands it to the backend. The default backend is the null one.
#include <memory>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSettings.h"

namespace tb {

class Engine;
class Camera;
class MeshRenderer;
class SkinnedMeshRenderer;
class LineRenderer;
class ParticleSystem;
class TrailRenderer;
class PostProcessVolume;
class Light;
class GameObject;

class RenderSystem : public EngineSystem {
  public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;

    void setBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& backend() { return *backend_; }
    RenderSettings& settings();

    void afterSequences() override;  // particles and trails, after everything moved
    void render() override;

    // Fills frame() from the current scene; with lists, also the draw lists.
    void buildFrame(bool withLists);
    const RenderFrame& frame() const { return frame_; }

    // Texels per side of the shadow map for a shadow distance: the same density at every
    // distance, between 512 and 2048; 0 when shadows are off.
    static int shadowMapSizeFor(float shadowDistance);

    // Live renderers register themselves while enabled.
    void add(MeshRenderer* r) { meshes_.push_back(r); }
    void remove(MeshRenderer* r) { std::erase(meshes_, r); }
    void add(SkinnedMeshRenderer* r) { skinned_.push_back(r); }
    void remove(SkinnedMeshRenderer* r) { std::erase(skinned_, r); }
    const std::vector<SkinnedMeshRenderer*>& skinnedRenderers() const { return skinned_; }
    void add(LineRenderer* r) { lines_.push_back(r); }
    void remove(LineRenderer* r) { std::erase(lines_, r); }
    void add(ParticleSystem* r) { particles_.push_back(r); }
    void remove(ParticleSystem* r) { std::erase(particles_, r); }
    void add(TrailRenderer* r) { trails_.push_back(r); }
    void remove(TrailRenderer* r) { std::erase(trails_, r); }
    void add(PostProcessVolume* v) { volumes_.push_back(v); }
    void remove(PostProcessVolume* v) { std::erase(volumes_, v); }
    void add(Light* l) { lights_.push_back(l); }
    void remove(Light* l) { std::erase(lights_, l); }
    const std::vector<PostProcessVolume*>& volumes() const { return volumes_; }
    const std::vector<MeshRenderer*>& meshRenderers() const { return meshes_; }

  private:
    void gatherMeshes(const Camera* cam);
    void gatherInterface();
    void gatherGraphics(GameObject& go);
    Engine& engine_;
    std::unique_ptr<RenderBackend> backend_;
    RenderFrame frame_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<SkinnedMeshRenderer*> skinned_;
    std::vector<LineRenderer*> lines_;
    std::vector<ParticleSystem*> particles_;
    std::vector<TrailRenderer*> trails_;
    std::vector<PostProcessVolume*> volumes_;
    std::vector<Light*> lights_;
    struct RootCanvas {
        int sortingOrder;
        size_t objectIndex;
        GameObject* object;
    };
    std::vector<RootCanvas> rootCanvases_;  // scratch, kept for its capacity
};

}  // namespace tb
