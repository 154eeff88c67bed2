/*
 * Times the mesh renderer's batch call on its own, with dynamic batching switched on or off in the
 * build settings. Both benchmarks share one scene, which is built on first use together with the
 * engine and then kept for the process. The batch entries hold renderer pointers and matrices
 * copied while building, so the objects must neither move nor be destroyed afterwards. DrawAll
 * shows the objects, passes the stored entries directly to the renderer without going through a
 * camera, and hides them again.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Renderers/Benchmarks/RenderersBenchmarkEngine.h"

#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Textures/TexturesModule.h"

// 1,000 small meshes (24 vertices with normals and one UV set) drawn by one batch call of the mesh
// renderer: merged on the processor into dynamic batches, against drawn one by one with their matrices,
// on the headless OpenGL ES 3 device, each round finished on the device.

namespace
{
constexpr int kRendererCount = 1000;
constexpr int kMeshVertices = 24;

struct Scene
{
    // Null when no device could be started; the rest of the scene is then unbuilt and must not be
    // used.
    GfxDeviceGLES30* device = nullptr;
    // The device does not own the combiners it is handed: kept here for the process, beside the device.
    TextureCombinersHandle combiners = nullptr;
    BuildSettings* settings = nullptr;
    // One entry per object, in the same order as the objects, ready to be passed as a single
    // array.
    std::vector<BatchInstanceData> entries;
    ChannelBindings channels;
    std::vector<GameObject*> objects;

    // Shown only while its benchmark runs: the other benchmarks' cameras would draw the meshes too.
    void SetShown(bool shown)
    {
        for (GameObject* object : objects)
            object->SetActive(shown);
        // Pending renderer updates are worked off here, so they do not fall into the timed loop.
        Renderer::UpdatePendingRenderers();
    }
};

Scene& GetBenchScene()
{
    // The initialiser of the static runs once, at the first call. Without a device it returns
    // early, and that outcome is kept too: later calls get the same empty scene.
    static Scene scene = [] {
        Scene s;
        s.device = StartRenderersBenchmarkEngine();
        if (s.device == nullptr)
            return s;
        // The entries are drawn without any material being applied, so the device state is set
        // here: no programs, the combiners and a viewport of the context's size.
        s.device->SetGlslProgram(nullptr, nullptr, nullptr);
        s.combiners = CreateTextureCombinersGLES(0, nullptr, nullptr);
        s.device->SetTextureCombinersThreadable(s.combiners, nullptr, nullptr);
        s.device->SetViewport(0, 0, 256, 256);

        // The object is both registered as the build settings manager and kept in the scene, since
        // DrawAll changes its batching switch before each run.
        s.settings = static_cast<BuildSettings*>(
            Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kBuildSettings, s.settings);

        // A small fan of triangles, tiny on screen so that the cost is the work per mesh.
        Mesh* mesh = NewMeshObject();
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        std::vector<uint16_t> indices;
        for (int i = 0; i < kMeshVertices; ++i)
        {
            // The vertices lie on a grid five wide with a step of 0.002. Vertex 7, for instance,
            // is at column 2 and row 1, so at (0.004, 0.002).
            positions.emplace_back(0.002f * float(i % 5), 0.002f * float(i / 5), 0.0f);
            normals.emplace_back(0, 0, -1);
            uvs.emplace_back(float(i) / kMeshVertices, 0);
        }
        // Every triangle starts at vertex 0: (0,1,2), (0,2,3) and so on to (0,22,23). That makes
        // 22 triangles and 66 indices.
        for (int i = 1; i + 1 < kMeshVertices; ++i)
            indices.insert(indices.end(), {0, uint16_t(i), uint16_t(i + 1)});
        mesh->SetVertices(positions.data(), kMeshVertices);
        mesh->SetNormals(normals.data(), kMeshVertices);
        mesh->SetUv(0, uvs.data(), kMeshVertices);
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);

        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject& gameObject = CreateGameObjectWithHideFlags("mesh", 1, 0, "Transform", nullptr);
            s.objects.push_back(&gameObject);
            // Rows of 36 meshes, which keeps x between -0.9 and 0.85 and y between -0.9 and 0.72.
            // The last one, 999, is at column 27 of row 27, so at (0.45, 0.72).
            gameObject.GetTransform().SetPosition(Vector3f(-0.9f + 0.05f * float(i % 36), -0.9f + 0.06f * float(i / 36), 0));
            auto* filter = static_cast<MeshFilter*>(AddComponent(gameObject, ClassID(MeshFilter), nullptr, nullptr));
            filter->SetSharedMeshObject(mesh);
            auto* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID(MeshRenderer), nullptr, nullptr));
            // Read only after the position is set, because the matrix is copied into the entry and
            // later moves would not reach it.
            const TransformInfo& info = renderer->GetTransformInfo();
            BatchInstanceData& entry = s.entries.emplace_back();
            std::copy(info.worldMatrix.m_Data, info.worldMatrix.m_Data + 16, entry.matrix);
            entry.renderer = renderer;
            entry.subsetIndex = 0;
            entry.transformType = int32_t(info.transformType);
        }
        Renderer::UpdatePendingRenderers();
        // These are the three vertex streams the mesh was given above: positions, normals and the
        // first UV set.
        s.channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        s.channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        s.channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        // Left hidden until a benchmark asks for it.
        s.SetShown(false);
        return s;
    }();
    return scene;
}

// Runs one benchmark in the given mode. A missing device is reported as a skipped benchmark rather
// than a crash on the null scene members.
void DrawAll(benchmark::State& state, bool dynamicBatching)
{
    Scene& scene = GetBenchScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    // Set on every run, because the scene is shared and the other benchmark leaves its own value
    // behind.
    scene.settings->enableDynamicBatching = dynamicBatching;
    const float black[4] = {0, 0, 0, 1};
    scene.SetShown(true);
    for (auto _ : state)
    {
        scene.device->Clear(kGfxClearAll, black, 1.0f, 0);
        MeshRenderer::RenderMultiple(scene.entries.data(), scene.entries.size(), scene.channels);
        // Inside the loop on purpose: without it an iteration could end when the commands are
        // merely queued, and the device's work would go unmeasured.
        scene.device->FinishRendering();
    }
    scene.SetShown(false);
    // Counts meshes, not batch calls, so ten iterations report 10,000 items and the two modes
    // compare per mesh.
    state.SetItemsProcessed(int64_t(state.iterations()) * kRendererCount);
}

void BM_ThousandMeshesDynamicallyBatched(benchmark::State& state) { DrawAll(state, true); }
void BM_ThousandMeshesOneByOne(benchmark::State& state) { DrawAll(state, false); }

BENCHMARK(BM_ThousandMeshesDynamicallyBatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandMeshesOneByOne)->Unit(benchmark::kMillisecond);
} // namespace
