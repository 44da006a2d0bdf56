#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/ChromaticAberration.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcessVolume.h"
#include "platform/render/Slice.h"
#include "render/RenderTestSupport.h"

namespace {

using namespace tb;
using tbtest::GlScene;
using tbtest::Rgba;

class GlBackendScene : public GlScene {};

TEST_F(GlBackendScene, ARedCubeInFrontOfTheCameraIsRedAtTheCentreAndOneBehindIsNotSeen) {
    GameObject* b = box({0, 0, 3}, {1, 0, 0, 1});
    auto px = render();
    EXPECT_TRUE(isRed(at(px, kW / 2, kH / 2)));
    Rgba corner = at(px, 2, 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0) << "background is black";

    // The camera looks along +z, so moving the same box from z = 3 to z = -3 puts it behind the
    // viewer.
    b->transform().setPosition({0, 0, -3});
    px = render();
    EXPECT_EQ(count(px, isRed), 0);
}

TEST_F(GlBackendScene, AWiderFieldOfViewDrawsTheCubeSmaller) {
    box({0, 0, 3}, {1, 0, 0, 1});
    // One more than the picture has pixels, so the first count passes the comparison whatever it
    // is; after that a wider angle has to leave fewer red pixels.
    int previous = kW * kH + 1;
    for (float fov : {30.0f, 60.0f, 100.0f}) {
        camera->fieldOfView = fov;
        int red = count(render(), isRed);
        EXPECT_GT(red, 0) << "fov " << fov;
        EXPECT_LT(red, previous) << "fov " << fov;
        previous = red;
    }
}

TEST_F(GlBackendScene, ASeeThroughMaterialShowsWhatIsBehindIt) {
    box({0, 0, 5}, {1, 0, 0, 1});
    GameObject* pane = box({0, 0, 3}, {0, 0, 1, 1}, {0.5f, 0.5f, 0.1f});
    // With no red in the opaque pane, red in the second picture can come only from the box behind.
    // Alpha is the one thing changed between the two.
    Rgba opaque = at(render(), kW / 2, kH / 2);
    pane->getComponent<MeshRenderer>()->material().color.a = 0.5f;
    Rgba half = at(render(), kW / 2, kH / 2);
    EXPECT_EQ(opaque.r, 0);
    EXPECT_GT(half.r, 60) << "the red box behind shows through";
    EXPECT_GT(half.b, 60);
    EXPECT_LT(half.b, opaque.b);
}

TEST_F(GlBackendScene, ChromaticAberrationChangesThePictureOnlyWhenItHasStrength) {
    // Off-centre, so its edges sit where the colour channels are pulled apart.
    box({1.2f, 0.4f, 4}, {1, 0.6f, 0.2f, 1});
    auto plain = render();

    GameObject* vol = engine.createObject("Volume");
    auto* volume = vol->addComponent<PostProcessVolume>();
    volume->profile = std::make_shared<VolumeProfile>();
    // The reference points into the profile, so a strength set in the loop below reaches the next
    // render.
    auto& ca = volume->profile->add<ChromaticAberration>();
    struct Case {
        float intensity;
        bool cameraPostProcessing;
        bool changes;
    };
    // The effect needs both a strength above 0 and the camera's own post-processing switch. If
    // either is missing, the picture has to equal the plain one byte for byte.
    for (Case c :
         {Case{0, true, false}, Case{1, false, false}, Case{0.5f, true, true}, Case{1, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "intensity " << c.intensity << " camera post " << c.cameraPostProcessing);
        ca.setIntensity(c.intensity);
        camera->renderPostProcessing = c.cameraPostProcessing;
        auto px = render();
        if (c.changes) {
            EXPECT_NE(px, plain);
            // Away from the edges the colours stay put.
            EXPECT_TRUE(isRed(at(px, 2, 2)) == isRed(at(plain, 2, 2)));
        } else {
            EXPECT_EQ(px, plain);
        }
    }
}

TEST_F(GlBackendScene, RenderScaleSetsTheSceneResolutionWhileTheCubeKeepsItsPlaceOnScreen) {
    box({0, 0, 3}, {1, 0, 0, 1});
    auto full = render();
    int fullRed = count(full, isRed);
    struct Case {
        float scale;
        int width, height;
    };
    // The scene size is 160 x 120 times the scale, so 0.5 gives 80 x 60. The last case shows a
    // lower bound: 0.01 would give 1.6 x 1.2, but 16 x 12 is expected, as for a scale of 0.1.
    for (Case c : {Case{1, 160, 120}, Case{0.5f, 80, 60}, Case{0.25f, 40, 30}, Case{0.01f, 16, 12}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        engine.system<RenderSystem>().settings().setRenderScale(c.scale);
        auto px = render();
        EXPECT_EQ(backend->sceneWidth(), c.width);
        EXPECT_EQ(backend->sceneHeight(), c.height);
        EXPECT_TRUE(isRed(at(px, kW / 2, kH / 2)));
        // The picture keeps its size at any scale, so the counts can be compared; coarser scene
        // pixels shift the cube's edges, hence the 20% allowance.
        EXPECT_NEAR(count(px, isRed), fullRed, fullRed * 0.2);
        if (c.scale < 1) {
            EXPECT_NE(px, full) << "a coarser scene shows in the upscaled picture";
        }
    }
}

TEST_F(GlBackendScene, AnEmptyWorldShowsItsBackgroundExactlyAsTheScenePassesWouldDrawIt) {
    camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    // Scaling and colour shifting have no edges to alter in a flat colour, so the empty frame and
    // the fully processed one must agree even with both set.
    engine.system<RenderSystem>().settings().setRenderScale(0.5f);
    GameObject* vol = engine.createObject("Volume");
    auto* volume = vol->addComponent<PostProcessVolume>();
    volume->profile = std::make_shared<VolumeProfile>();
    volume->profile->add<ChromaticAberration>().setIntensity(1);
    auto empty = render();
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, and a single pixel off makes the count fall
    // short.
    EXPECT_EQ(count(empty, [](Rgba c) { return c.r == 51 && c.g == 102 && c.b == 153 && c.a == 255; }),
              kW * kH);
    // A box behind the camera sends the frame through the scene and post-processing passes.
    box({0, 0, -3}, {1, 0, 0, 1});
    EXPECT_EQ(render(), empty);
}

TEST_F(GlBackendScene, LinesAndParticlesDrawInTheirColours) {
    GameObject* rope = engine.createObject("Rope");
    auto* line = rope->addComponent<LineRenderer>();
    line->positions = {{-5, -0.5f, 4}, {5, -0.5f, 4}};
    line->width = 0.3f;
    line->color = {0, 1, 0, 1};
    GameObject* sparks = engine.createObject("Sparks");
    sparks->transform().setPosition({0, 0.6f, 4});
    auto* ps = sparks->addComponent<ParticleSystem>();
    // Zero speed keeps the particle at its emitter; the long lifetime and equal start and end
    // colours keep its look steady as it ages.
    ps->startSpeed = 0;
    ps->startLifetime = 10;
    ps->startSize = 0.4f;
    ps->startColor = ps->endColor = {0, 0, 1, 1};
    ps->emit(1);

    auto px = render();
    auto green = [](Rgba c) { return c.g > 200 && c.r < 30 && c.b < 30; };
    auto blue = [](Rgba c) { return c.b > 200 && c.r < 30 && c.g < 30; };
    // The rope crosses the lower half from side to side; the spark sits above the centre.
    int ropeRow = -1, sparkRow = -1;
    // Rows are scanned from the bottom and the first match is kept, with -1 for none. Green at
    // both x = 5 and x = 154 shows that the rope spans the width.
    for (int y = 0; y < kH; ++y) {
        if (ropeRow < 0 && green(at(px, 5, y)) && green(at(px, kW - 6, y))) ropeRow = y;
        if (sparkRow < 0 && blue(at(px, kW / 2, y))) sparkRow = y;
    }
    EXPECT_GE(ropeRow, 0);
    EXPECT_LT(ropeRow, kH / 2);
    EXPECT_GT(sparkRow, kH / 2);
    EXPECT_GT(count(px, blue), 9);
}

TEST_F(GlBackendScene, ABoxShadowsTheFloorOnlyWithinTheShadowDistance) {
    // Looking straight down at a floor; the light comes from the side, so the shadow of the
    // raised box falls beside it.
    camera->transform().setPosition({0, 8, 0});
    camera->transform().setEulerAngles({90, 0, 0});
    box({0, 0, 0}, {1, 1, 1, 1}, {20, 0.1f, 20});
    box({0, 2, 0}, {1, 0, 0, 1});
    GameObject* sun = engine.createObject("Sun");
    sun->transform().setEulerAngles({45, -90, 0});  // shining along (-1, -1, 0)
    sun->addComponent<Light>();

    auto brightness = [](Rgba c) { return c.r + c.g + c.b; };
    // The shadow lands about 2 units towards -x: a quarter of the way in from the left.
    auto shadowed = render();
    // A distance of 0 turns shadows off, which gives the same view as a reference.
    engine.system<RenderSystem>().settings().setShadowDistance(0);
    auto unshadowed = render();
    // The samples mirror each other about the centre: x is 80 - 20 = 60 on the shadow's side, ox
    // is 80 + 20 = 100 on the side the light comes from.
    int x = kW / 2 - kW / 8, y = kH / 2;
    EXPECT_LT(brightness(at(shadowed, x, y)) + 60, brightness(at(unshadowed, x, y)))
        << brightness(at(shadowed, x, y)) << " " << brightness(at(unshadowed, x, y));
    // The other side is lit either way.
    int ox = kW / 2 + kW / 8;
    EXPECT_NEAR(brightness(at(shadowed, ox, y)), brightness(at(unshadowed, ox, y)), 3);
}
}  // namespace

namespace {

using namespace tb;
using tbtest::GlScene;
using tbtest::Rgba;

class GlFaces : public GlScene {};

// Faces turned away from the camera are culled; what must still show does: the outside of a
// mirrored box, a sliced box's cut face, a one-sided plane from behind only when its material is
// double-sided.
TEST_F(GlFaces, CullingKeepsEverySurfaceTurnedTowardsTheCamera) {
    GameObject* mirrored = box({0, 0, 3}, {1, 0, 0, 1}, {-1, 1, 1});
    Rgba seen = at(render(), kW / 2, kH / 2);
    mirrored->transform().setLocalScale(vec3(1));
    Rgba plain = at(render(), kW / 2, kH / 2);
    EXPECT_TRUE(isRed(seen));
    EXPECT_EQ(seen.r, plain.r) << "the mirrored box shows its outside, lit the same";
    engine.destroyImmediate(mirrored);

    // The far half of a box cut across the view: its cut face looks at the camera.
    GameObject* whole = box({0, 0, 3}, {1, 0, 0, 1});
    auto cutMaterial = std::make_shared<Material>();
    cutMaterial->color = {0, 1, 0, 1};
    auto parts = sliceObject(engine, *whole, {0, 0, 3}, {0, 0, 1}, cutMaterial);
    ASSERT_TRUE(parts);
    engine.destroyImmediate(whole);
    engine.destroyImmediate(parts->lower);
    Rgba cut = at(render(), kW / 2, kH / 2);
    EXPECT_GT(cut.g, 60) << "the cut face is drawn";
    EXPECT_LT(cut.r, 30);
    engine.destroyImmediate(parts->upper);

    // A plane faces +y; seen from below it is its back.
    GameObject* sheet = engine.createObject("Sheet");
    sheet->transform().setPosition({0, 1, 3});
    sheet->transform().setLocalScale(vec3(4));
    sheet->addComponent<MeshFilter>()->setPrimitive("plane");
    Material& m = sheet->addComponent<MeshRenderer>()->material();
    m.color = {1, 0, 0, 1};
    camera->transform().setEulerAngles({-40, 0, 0});  // looking up at it
    EXPECT_EQ(count(render(), isRed), 0);
    m.doubleSided = true;
    EXPECT_GT(count(render(), isRed), 100);
}

// Boxes sharing one mesh go out in one instanced call yet each keeps its own colour and place.
TEST_F(GlFaces, RepeatedMeshesDrawAsOneCallWithTheirOwnColours) {
    const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) box({-1.5f + 1.5f * float(i), 0, 4}, colours[i], vec3(0.8f));
    box({40, 0, 4}, {1, 1, 1, 1});  // outside the view
    auto px = render();
    // One call in the shadow pass and one in the scene's, each of the three boxes' 12 triangles.
    EXPECT_EQ(backend->frameStats().shadowDrawCalls, 1);
    EXPECT_EQ(backend->frameStats().drawCalls, 2);
    EXPECT_EQ(backend->frameStats().triangles, 2 * 3 * 12);
    const int y = kH / 2, step = 30;  // 1.5 m at 4 m is about 30 pixels
    for (int i = 0; i < 3; ++i) {
        Rgba c = at(px, kW / 2 + (i - 1) * step, y);
        SCOPED_TRACE(i);
        EXPECT_GT(colours[i].r > 0 ? c.r : colours[i].g > 0 ? c.g : c.b, 60);
        EXPECT_LT(c.r + c.g + c.b - std::max({c.r, c.g, c.b}), 20) << "one channel only";
    }
}

// The memory figure follows the meshes the backend holds: a new one's buffers (24 bytes a vertex,
// 4 an index) count from its first frame and are given back once it is gone and purged.
TEST_F(GlBackendScene, GpuMemoryCountsAMeshWhileItIsHeldAndGivesItBackAfterIt) {
    box({0, 0, 4}, {1, 0, 0, 1});
    // A second box first, so the instance buffer has room for the mesh that takes its place.
    GameObject* second = box({-1.5f, 0, 4}, {0, 1, 0, 1});
    render();
    engine.destroyImmediate(second);
    render();
    const int64_t before = backend->frameStats().gpuBytes;
    GameObject* extra = engine.createObject("Extra");
    extra->transform().setPosition({1.5f, 0, 4});
    extra->addComponent<MeshFilter>()->setMesh(tbtest::unitCube(false));
    extra->addComponent<MeshRenderer>();
    render();
    EXPECT_EQ(backend->frameStats().gpuBytes - before, 24 * 24 + 36 * 4);
    engine.destroyImmediate(extra);
    for (int i = 0; i < 121; ++i) render();  // expired meshes are purged every 120 frames
    EXPECT_EQ(backend->frameStats().gpuBytes, before);
}

}  // namespace
