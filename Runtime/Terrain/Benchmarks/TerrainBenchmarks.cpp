// A 513 x 513 terrain seen by one camera on the headless OpenGL ES 3 context: the camera's whole pass
// (the terrain pass choosing every patch's level, then drawing the patches) against a plain loop drawing
// the same patches at the same levels through the device. Both wait for the drawing to finish. And the
// heightmap's SetHeights of 257 x 257 against a plain copy with the same clamps. Then 10 000 trees
// culled and drawn for one camera (the camera's pass over a terrain drawing trees only) against a plain
// loop frustum-testing the same trees and drawing the same billboards, and one detail patch built
// against a plain loop placing the same quads into a mesh.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include <fstream>
#include <sstream>
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
const int kTerrainSize = 513;
const int kHeightsSize = 257;

std::string FlatShader(const char* name, const char* color, const char* tags)
{
    // The VERTEX and FRAGMENT halves share one text and are told apart by the preprocessor. color
    // is pasted between the parentheses of vec4, so it must be four comma-separated numbers.
    const std::string program = std::string("#ifdef VERTEX\n") +
                                "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                                "#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = vec4(" +
                                color + "); }\n#endif\n";
    // The version line goes in ahead of the program because GLSL ES requires it before any other
    // statement. tags lands unchanged in the SubShader's Tags block and may be empty.
    return std::string("Shader \"") + name +
           "\" {\nProperties {\n_Control (\"c\", 2D) = \"black\" {}\n_Splat0 (\"0\", 2D) = \"white\" {}\n"
           "_MainTex (\"m\", 2D) = \"white\" {}\n}\nSubShader {\nTags { " +
           tags + " }\nPass {\nProgram \"vp\" {\nSubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n" + program +
           "\"\n}\n}\n}\n}\nFallback Off\n}\n";
}

// Produces an engine object and then gives it an instance ID, which Produce alone was not asked
// for. The returned reference owns nothing: the height and tree loop benchmarks destroy their
// objects themselves, while the scenes keep theirs.
template<class T>
T& Make()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(object);
    return *object;
}

// Hills of a few octaves, in samples of 0..32766.
int16_t Hill(int x, int y, int size)
{
    // Dividing by size - 1 maps the first sample to 0 and the last to 1, so the same hills come
    // out at any resolution; size must therefore be greater than 1.
    const float u = float(x) / float(size - 1), v = float(y) / float(size - 1);
    // The waves add at most 0.35 either way, so h stays within 0.15 to 0.85 and the clamp is only
    // a guard. Sample (0, 0) has h = 0.5 and becomes 16383.
    const float h = 0.5f + 0.25f * std::sin(u * 9.0f) * std::cos(v * 7.0f) + 0.1f * std::sin((u + v) * 31.0f);
    return int16_t(std::clamp(h, 0.0f, 1.0f) * 32766.0f);
}

// Engine, device, terrain and camera shared by the benchmarks, built at the first Get and kept
// afterwards. The tree and detail scenes call Get too, because the engine start happens in Build.
struct TerrainScene
{
    bool ready = false;
    GfxDeviceGLES30* device = nullptr;
    TerrainInstance* terrain = nullptr;
    Camera* camera = nullptr;

    static TerrainScene& Get()
    {
        static TerrainScene s_scene;
        static bool built = false;
        if (!built)
        {
            // Set before building, so a failed build is not repeated and the engine is not started
            // a second time; later callers just see ready as false.
            built = true;
            s_scene.ready = s_scene.Build();
        }
        return s_scene;
    }

    bool Build()
    {
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule,   &kGfxOpenGLESModule,
            &kSpritesModule,    &kMeshesModule,      &kPlayerModule,    &kMaterialsModule,  &kTextModule,
            &kLightingModule,   &kCameraModule,      &kRenderersModule, &kTerrainModule};
        StartEngineForTests(kModules);
        auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        auto* mapper = &Make<ScriptMapper>();
        // The mapper must be in the context before shaders are loaded: TreeScene::LoadShader
        // fetches it from there to register its own.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        device = EnsureGLES30Device();
        // The engine is already running at this point. The height and detail benchmarks do not
        // look at ready, so they still run after this exit, whereas the drawing benchmarks skip
        // themselves.
        if (device == nullptr)
            return false;
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        const struct
        {
            const char* name;
            const char* color;
            const char* tags;
        } kShaders[] = {{"Nature/Terrain/Diffuse", "1.0, 1.0, 1.0, 1.0", "\"SplatCount\" = \"4\""},
                        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "1.0, 1.0, 1.0, 1.0", "\"SplatCount\" = \"4\""},
                        {"Diffuse", "0.5, 0.5, 0.5, 1.0", ""},
                        // Every terrain's detail renderer looks its shaders up, whether it has details or not.
                        {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "0.5, 0.5, 0.5, 1.0", ""},
                        {"Hidden/TerrainEngine/Details/Vertexlit", "0.5, 0.5, 0.5, 1.0", ""},
                        {"Hidden/TerrainEngine/Details/WavingDoublePass", "0.5, 0.5, 0.5, 1.0", ""}};
        // The name is used twice, inside the shader text and as the mapper's key, and both come
        // from the same table entry so they cannot drift apart.
        for (const auto& entry : kShaders)
        {
            Shader& shader = Make<Shader>();
            shader.SetScriptText(EngineString(FlatShader(entry.name, entry.color, entry.tags).c_str()));
            mapper->AddShader(shader, EngineString(entry.name));
        }

        TerrainData& data = Make<TerrainData>();
        // x is the major index: sample (x, y) lies at x * 513 + y, so (1, 0) is element 513.
        std::vector<int16_t> samples(size_t(kTerrainSize) * kTerrainSize);
        for (int x = 0; x < kTerrainSize; ++x)
            for (int y = 0; y < kTerrainSize; ++y)
                samples[size_t(x) * kTerrainSize + size_t(y)] = Hill(x, y, kTerrainSize);
        data.GetHeightmap().SetHeights(kTerrainSize, samples.data(), Vector3f(1, 60, 1));

        GameObject& terrainObject = CreateGameObjectWithHideFlags("terrain", 1, 0, "Transform", nullptr);
        // 513 samples at a spacing of 1 span 512 units, so an x of -256 centres the terrain in
        // front of the camera, which stands at x = 0 and looks along z.
        terrainObject.GetTransform().SetPosition(Vector3f(-256, -40, 0));
        terrain = ZANTH_NEW(TerrainInstance, kMemTerrain)(&terrainObject);
        terrain->SetTerrainData(&data);
        terrain->m_HeightmapPixelError = 1.0f;
        terrain->RegisterUser();
        GetTerrainManager()->AddTerrainAndSetActive(terrain);

        GameObject& cameraObject = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
        cameraObject.GetTransform().SetPosition(Vector3f(0, 20, -20));
        cameraObject.GetTransform().SetLocalEulerAngles(Vector3f(25, 0, 0));
        camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetFar(1000);
        // One pass builds the patches' buffers; both benchmarks start from there.
        GetRenderManager().RenderCameras();
        device->FinishRendering();
        // The patch loop reads renderer set 0, so the scene only counts as ready when the first
        // pass has left exactly one set.
        return terrain->GetRendererSetCount() == 1;
    }
};

void BM_TerrainCameraPass(benchmark::State& state)
{
    TerrainScene& scene = TerrainScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError("no headless OpenGL ES 3 context");
        return;
    }
    for (auto _ : state)
    {
        // Reset in each iteration so that the counter read after the loop holds the draws of the
        // last frame and not a running sum.
        scene.device->ResetFrameStats();
        GetRenderManager().RenderCameras();
        // Waiting here puts the execution of the submitted drawing inside the timed region, not
        // just its submission.
        scene.device->FinishRendering();
    }
    state.counters["draws"] = double(scene.device->GetFrameStats().GetDraw().calls);
}
BENCHMARK(BM_TerrainCameraPass)->Unit(benchmark::kMicrosecond);

void BM_PlainPatchLoop(benchmark::State& state)
{
    TerrainScene& scene = TerrainScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError("no headless OpenGL ES 3 context");
        return;
    }
    // An untimed camera pass settles which patches are drawn and at which level. The loop below
    // only replays that choice, so the cost of choosing is left out of its time.
    GetRenderManager().RenderCameras();
    scene.device->FinishRendering();
    TerrainRenderer& renderer = *scene.terrain->GetRendererSet(0).terrain;
    int passCount = 0;
    Material* const* splat = renderer.GetSplatMaterials().GetPassMaterials(nullptr, passCount);
    Material* baseMap = renderer.GetSplatMaterials().GetBaseMapMaterial(nullptr);
    std::vector<const QuadTreeNode*> near, far;
    // Keeps the patches the pass marked as drawn and that have something to draw. Near patches are
    // later drawn once per splat pass, far ones once with the base map. The pointers refer into
    // the renderer's node list, so no camera pass may run while they are in use.
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kDrawn && node.vbo != nullptr && node.indexCount != 0)
            ((node.flags & QuadTreeNode::kNear) ? near : far).push_back(&node);
    // A translation is enough, since the terrain object was only moved, not rotated or scaled.
    Matrix4x4f world;
    world.SetTranslate(scene.terrain->GetPosition());
    const float background[4] = {0, 0, 0, 1};
    // The patches the camera's pass drew last, at their levels; the pass left its view and projection
    // on the device.
    for (auto _ : state)
    {
        scene.device->Clear(kGfxClearAll, background, 1.0f, 0);
        scene.device->SetWorldMatrix(world.GetPtr());
        for (int pass = 0; pass < passCount && splat != nullptr; ++pass)
        {
            // The material is set once per pass and its channel bindings serve every patch in the
            // inner loop; with null there is nothing to draw with, so the pass is skipped.
            const ChannelBindings* channels = splat[pass]->SetPass(0, 0);
            if (channels == nullptr)
                continue;
            for (const QuadTreeNode* patch : near)
            {
                const QuadTreeNode& node = *patch;
                node.vbo->DrawVBO(*channels, node.firstIndex, node.indexCount, GfxPrimitiveType(node.topology),
                                  node.firstVertex, node.vertexCount);
            }
        }
        if (baseMap != nullptr && !far.empty())
            if (const ChannelBindings* channels = baseMap->SetPass(0, 0))
                for (const QuadTreeNode* patch : far)
                {
                    const QuadTreeNode& node = *patch;
                    node.vbo->DrawVBO(*channels, node.firstIndex, node.indexCount, GfxPrimitiveType(node.topology),
                                      node.firstVertex, node.vertexCount);
                }
        scene.device->FinishRendering();
    }
    // Computed from the lists, not read from the device: with 2 splat passes, 10 near and 30 far
    // patches give 10 * 2 + 30 = 50.
    state.counters["draws"] = double(near.size() * size_t(passCount) + far.size());
}
BENCHMARK(BM_PlainPatchLoop)->Unit(benchmark::kMicrosecond);

std::vector<int16_t> HeightsSource()
{
    // Out-of-range samples on both sides, so the clamps do work.
    std::vector<int16_t> samples(size_t(kHeightsSize) * kHeightsSize);
    // The product is cut to 32 bits and its upper half, 0 to 65535, shifted down by 16384. Index 0
    // gives -16384, index 1 gives 40503 - 16384 = 24119 and index 2 gives -914. Results above
    // 32767 wrap to negative in the cast. The sequence is fixed, so both height benchmarks work on
    // identical input.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(int(uint32_t(i * 2654435761u) >> 16) - 16384);
    return samples;
}

void BM_HeightmapSetHeights(benchmark::State& state)
{
    // Called only for the engine start, which has to come before Make; no drawing takes place
    // here, so ready is not checked.
    TerrainScene::Get();
    const std::vector<int16_t> samples = HeightsSource();
    TerrainData& data = Make<TerrainData>();
    for (auto _ : state)
    {
        data.GetHeightmap().SetHeights(kHeightsSize, samples.data(), Vector3f(1, 60, 1));
        benchmark::ClobberMemory();
    }
    // One item is one height sample, 257 * 257 = 66049 per iteration, which makes the rate
    // comparable with the plain copy.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samples.size()));
    DestroyObjectImmediate(&data);
}
BENCHMARK(BM_HeightmapSetHeights)->Unit(benchmark::kMicrosecond);

void BM_PlainClampedCopy(benchmark::State& state)
{
    const std::vector<int16_t> samples = HeightsSource();
    std::vector<int16_t> out(samples.size());
    for (auto _ : state)
    {
        // Negative samples become 0 and 32767 becomes 32766; values between pass unchanged.
        for (size_t i = 0; i < samples.size(); ++i)
            out[i] = std::min<int16_t>(std::max<int16_t>(samples[i], 0), 32766);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samples.size()));
}
BENCHMARK(BM_PlainClampedCopy)->Unit(benchmark::kMicrosecond);

// ----- trees -----

const int kTreeCount = 10000;

// A forest with its own terrain and camera, living beside the terrain scene on the same device.
// Both scenes' objects exist at once, so Enter and Leave decide which of them a camera pass sees.
struct TreeScene
{
    bool ready = false;
    TerrainInstance* terrain = nullptr;
    Camera* camera = nullptr;
    Material* leaves = nullptr;

    static TreeScene& Get()
    {
        static TreeScene s_scene;
        static bool built = false;
        if (!built)
        {
            built = true;
            // The terrain scene comes first because it starts the engine and provides the device;
            // if it is not ready, Build is not run at all.
            s_scene.ready = TerrainScene::Get().ready && s_scene.Build();
        }
        return s_scene;
    }

    // Reads the shader text from the terrain shader directory and registers it under the given
    // name. That name is independent of the text, so it has to be the one by which the shader is
    // looked up.
    static Shader* LoadShader(const char* file, const char* name)
    {
        std::ifstream in(std::string(ZANTH_TERRAIN_SHADERS_DIR) + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        Shader& shader = Make<Shader>();
        shader.SetScriptText(EngineString(text.str().c_str()));
        static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper))
            ->AddShader(shader, EngineString(name));
        return &shader;
    }

    bool Build()
    {
        // For the first two shaders registration is the whole purpose and the result is dropped;
        // the third also becomes the material of the tree mesh.
        LoadShader("BillboardTree.shader", "Hidden/TerrainEngine/BillboardTree");
        LoadShader("Tree-LeavesRendertex.shader", "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex");
        Shader* shader = LoadShader("Tree-Leaves.shader", "Nature/Tree Soft Occlusion Leaves");
        Mesh& mesh = Make<Mesh>();
        // Two upright quads crossing at the trunk, one in the plane z = 0 and one in x = 0, each 2
        // units wide and 4 high. Every quad has its own four vertices, so the second one's indices
        // start at 4.
        const Vector3f positions[] = {{-1, 0, 0}, {1, 0, 0}, {-1, 4, 0}, {1, 4, 0}, {0, 0, -1}, {0, 0, 1}, {0, 4, -1}, {0, 4, 1}};
        std::vector<Vector2f> uvs(8, Vector2f(0.5f, 0.5f));
        mesh.SetVertices(positions, 8);
        mesh.SetUv(0, uvs.data(), 8);
        const uint16_t triangles[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        mesh.SetSubMeshCount(1);
        mesh.SetIndices(triangles, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        mesh.RecalculateBounds();
        Texture2D& white = Make<Texture2D>();
        white.InitTexture(4, 4, RGBA32, 0, 1);
        // 4 x 4 pixels of 4 bytes are 64 bytes; filling them with 255 makes the texture opaque
        // white.
        std::fill(white.GetRawImageData(), white.GetRawImageData() + 64, uint8_t(255));
        white.ApplyKeepMips();
        leaves = Material::CreateMaterial(*shader, 0);
        leaves->SetTexture(FastPropertyName().Init("_MainTex"), &white);
        GameObject& prefab = CreateGameObjectWithHideFlags("tree", 1, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter*>(prefab.FindComponentDerivedFrom(ClassID(MeshFilter)))->SetSharedMesh(&mesh);
        auto* renderer = static_cast<Renderer*>(prefab.FindComponentDerivedFrom(ClassID(Renderer)));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(leaves, 0);

        // 10 000 trees scattered over a flat terrain of 1024 x 1024 units.
        TerrainData& data = Make<TerrainData>();
        // 65 samples make 64 cells, and 64 * 16 gives the 1024 units.
        std::vector<int16_t> flat(size_t(65) * 65, 0);
        data.GetHeightmap().SetHeights(65, flat.data(), Vector3f(16, 60, 16));
        TreePrototype prototype;
        prototype.prefab = &prefab;
        data.GetTreeDatabase().GetTreePrototypes().push_back(prototype);
        // Has to follow the push above: the plain loop takes the mesh and bounds of prototype 0
        // from the database's prototype records.
        data.GetTreeDatabase().RefreshPrototypes();
        uint32_t seed = 12345;
        // A linear congruential generator on 32-bit wrap-around. The upper 24 bits divided by 2 to
        // the 24th give a value from 0 up to, but not including, 1, which a float holds exactly.
        // The first step turns 12345 into 87628868, hence about 0.0204. The fixed seed yields the
        // same sequence in every run.
        auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return float(seed >> 8) / 16777216.0f; };
        for (int i = 0; i < kTreeCount; ++i)
        {
            TreeInstance tree;
            // Positions are fractions of the terrain's size, not units: 0.5 stands for 512 here.
            // The plain loop multiplies them by the heightmap's size again.
            tree.position = Vector3f(next(), 0, next());
            data.GetTreeDatabase().GetInstances().push_back(tree);
        }
        GameObject& terrainObject = CreateGameObjectWithHideFlags("forest", 1, 0, "Transform", nullptr);
        terrain = ZANTH_NEW(TerrainInstance, kMemTerrain)(&terrainObject);
        terrain->SetTerrainData(&data);
        terrain->m_EditorRenderFlags = 2;
        terrain->m_TreeDistance = 2000;
        terrain->RegisterUser();

        GameObject& cameraObject = CreateGameObjectWithHideFlags("tree camera", 1, 0, "Transform", nullptr);
        cameraObject.GetTransform().SetPosition(Vector3f(512, 30, -40));
        cameraObject.GetTransform().SetLocalEulerAngles(Vector3f(10, 0, 0));
        camera = static_cast<Camera*>(AddComponent(cameraObject, ClassID(Camera), nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        // From (512, 30, -40) the farthest corner of the forest is about 1181 units away, so the
        // far plane does not cut off any tree.
        camera->SetFar(2000);
        // Stays off until Enter, so the terrain benchmarks render with their own camera only.
        camera->SetEnabled(false);
        return true;
    }

    // Only the forest and its camera draw while a tree benchmark runs.
    void Enter()
    {
        // The other scene's terrain and camera are taken out before the forest goes in. Every
        // Enter needs a Leave, or benchmarks that run afterwards would measure the forest instead
        // of the hills.
        GetTerrainManager()->RemoveTerrain(TerrainScene::Get().terrain);
        TerrainScene::Get().camera->SetEnabled(false);
        GetTerrainManager()->AddTerrainAndSetActive(terrain);
        camera->SetEnabled(true);
    }
    // Undoes Enter step by step and makes the hill terrain the active one again, so the benchmarks
    // can run in any order or be repeated.
    void Leave()
    {
        camera->SetEnabled(false);
        GetTerrainManager()->RemoveTerrain(terrain);
        TerrainScene::Get().camera->SetEnabled(true);
        GetTerrainManager()->AddTerrainAndSetActive(TerrainScene::Get().terrain);
    }
};

void BM_TreesCulledAndDrawn(benchmark::State& state)
{
    TreeScene& scene = TreeScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError("no headless OpenGL ES 3 context");
        return;
    }
    GfxDeviceGLES30& device = *TerrainScene::Get().device;
    scene.Enter();
    // Untimed first pass after the switch of scenes, so that work done only once does not count
    // towards the measured iterations.
    GetRenderManager().RenderCameras();
    device.FinishRendering();
    for (auto _ : state)
    {
        device.ResetFrameStats();
        GetRenderManager().RenderCameras();
        device.FinishRendering();
    }
    // Read before Leave takes the terrain out. The numbers describe the last frame, and since
    // neither camera nor trees move, they stand for the others too.
    TreeRenderer& trees = *scene.terrain->GetRendererSet(0).trees;
    state.counters["draws"] = double(device.GetFrameStats().GetDraw().calls);
    state.counters["meshTrees"] = double(trees.GetMeshTrees().size());
    state.counters["leaves"] = double(trees.GetUsedNodes().size());
    scene.Leave();
}
BENCHMARK(BM_TreesCulledAndDrawn)->Unit(benchmark::kMicrosecond);

// Every tree's box against the frustum, each visible one written as a billboard quad into one mesh
// and drawn with the same material and properties; the near trees drawn as meshes with their material.
void BM_PlainTreeLoop(benchmark::State& state)
{
    TreeScene& scene = TreeScene::Get();
    if (!scene.ready)
    {
        state.SkipWithError("no headless OpenGL ES 3 context");
        return;
    }
    GfxDeviceGLES30& device = *TerrainScene::Get().device;
    scene.Enter();
    GetRenderManager().RenderCameras();
    device.FinishRendering();
    // The set belongs to the forest terrain and is looked up after the pass above has drawn it.
    // The loop borrows its database, billboard material and properties, so both benchmarks draw
    // with the same data.
    TreeRenderer& trees = *scene.terrain->GetRendererSet(0).trees;
    TreeDatabase& database = *trees.GetDatabase();
    const TreeDatabase::Prototype& prototype = database.GetPrototypes()[0];
    Mesh& treeMesh = *static_cast<Mesh*>(prototype.mesh);
    Material* billboard = trees.GetBillboardMaterial();
    // Copied by value, so the loop keeps the properties as the last camera pass left them.
    const MaterialPropertyBlock block = trees.GetBillboardProperties();
    const Vector3f size = scene.terrain->GetTerrainData()->GetHeightmap().GetSize();
    Mesh& quads = Make<Mesh>();
    quads.MarkDynamic();
    std::vector<int> visible, near;
    const float background[4] = {0, 0, 0, 1};
    // Squared, to match the comparison below, which works without a square root.
    const float meshDistance = 55.0f * 55.0f;
    for (auto _ : state)
    {
        scene.camera->SetupRender(kRenderFlagSetRenderTarget);
        device.Clear(kGfxClearAll, background, 1.0f, 0);
        Plane planes[6];
        // The planes come from the camera's current matrix, so they are extracted after
        // SetupRender and once per iteration, as a camera pass would need them each frame.
        ExtractProjectionPlanes(scene.camera->GetWorldToClipMatrix(), planes);
        const Vector3f eye = scene.camera->GetPosition();
        visible.clear();
        near.clear();
        const auto& instances = database.GetInstances();
        for (int i = 0; i < int(instances.size()); ++i)
        {
            // The forest is flat at height 0, so y needs no heightmap lookup.
            const Vector3f p(instances[size_t(i)].position.x * size.x, 0, instances[size_t(i)].position.z * size.z);
            // The prototype's bounds are relative to the tree's foot, so the centre is offset by
            // the position while the extent is used as it is.
            const AABB box(p + prototype.bounds.m_Center, prototype.bounds.m_Extent);
            if (!IntersectAABBFrustum(box, planes))
                continue;
            // Distance is measured on the ground only, ignoring the camera's height. For the eye
            // at (512, 30, -40), a tree at (512, 0, 10) gives 50 * 50 = 2500, below 3025, and is
            // drawn as a mesh.
            const float dx = p.x - eye.x, dz = p.z - eye.z;
            (dx * dx + dz * dz < meshDistance ? near : visible).push_back(i);
        }
        if (!visible.empty())
            trees.GenerateBillboardMesh(quads, visible.data(), visible.size(), true);
        // The mesh is not rebuilt when the list is empty and would still hold the quads of an
        // earlier iteration, hence the second test of visible.
        if (const ChannelBindings* channels = billboard->SetPass(0, 0); channels && !visible.empty())
        {
            device.SetMaterialProperties(block);
            Matrix4x4f identity;
            // The billboard quads are built for the trees' places on the terrain, so the mesh
            // itself needs no further transform.
            identity.SetIdentity();
            DrawMeshWithMatrix(*channels, quads, identity.GetPtr(), 0, 0);
        }
        // One material set-up serves all near trees; between their draws only the world matrix
        // changes.
        if (const ChannelBindings* channels = scene.leaves->SetPass(0, 0))
            for (int i : near)
            {
                Matrix4x4f world;
                world.SetTranslate(Vector3f(instances[size_t(i)].position.x * size.x, 0, instances[size_t(i)].position.z * size.z));
                DrawMeshWithMatrix(*channels, treeMesh, world.GetPtr(), 0, 0);
            }
        device.FinishRendering();
    }
    state.counters["billboards"] = double(visible.size());
    state.counters["meshTrees"] = double(near.size());
    DestroyObjectImmediate(&quads);
    scene.Leave();
}
BENCHMARK(BM_PlainTreeLoop)->Unit(benchmark::kMicrosecond);

// ----- details -----

struct DetailScene
{
    TerrainData* data = nullptr;

    static DetailScene& Get()
    {
        static DetailScene s_scene;
        // data doubles as the built marker: it is null until Build has assigned it.
        if (s_scene.data == nullptr)
            s_scene.Build();
        return s_scene;
    }
    void Build()
    {
        // Starts the engine, without which Make cannot be used below.
        TerrainScene::Get();
        data = &Make<TerrainData>();
        std::vector<int16_t> samples(size_t(33) * 33);
        for (int x = 0; x < 33; ++x)
            for (int y = 0; y < 33; ++y)
                samples[size_t(x) * 33 + size_t(y)] = Hill(x, y, 33);
        // 33 samples at a spacing of 2 span 64 x 64 units.
        data->GetHeightmap().SetHeights(33, samples.data(), Vector3f(2, 20, 2));
        Texture2D& grass = Make<Texture2D>();
        grass.InitTexture(8, 8, RGBA32, 0, 1);
        DynamicArray<DetailPrototype> prototypes;
        prototypes.emplace_back().prototypeTexture = &grass;
        DynamicArray<DetailPatch> patches;
        DetailPatch& patch = patches.emplace_back();
        patch.layerIndices.push_back(0);
        // One patch of 8 x 8 texels with 16 objects in each makes 64 * 16 = 1024 quads, or 4096
        // vertices, which 16-bit indices can address.
        patch.numberOfObjects.resize(64, 16);
        data->GetDetailDatabase().SetDetails(1, 8, prototypes, patches);
        data->GetDetailDatabase().RebuildPrototypes();
    }
};

void BM_DetailPatchBuilt(benchmark::State& state)
{
    DetailScene& scene = DetailScene::Get();
    DetailDatabase& details = scene.data->GetDetailDatabase();
    const Vector3f size = scene.data->GetHeightmap().GetSize();
    uint32_t vertices = 0;
    for (auto _ : state)
    {
        // Each call returns a new mesh that the caller has to destroy. Building and destroying are
        // both timed, as in the plain loop.
        Mesh* mesh = details.CreatePatchMesh(0, 0, size, kDetailMeshGrass, 1.0f);
        vertices = mesh->GetVertexCount();
        Object::DestroyObject(mesh);
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_DetailPatchBuilt)->Unit(benchmark::kMicrosecond);

// The same 1024 quads: a random spot in each texel, on the heightmap, its colour from the noise, its
// four corners, normals and coordinates written into arrays and set into a new mesh.
void BM_PlainDetailLoop(benchmark::State& state)
{
    DetailScene& scene = DetailScene::Get();
    DetailDatabase& details = scene.data->GetDetailDatabase();
    const DetailPrototype& prototype = details.GetDetailPrototypes()[0];
    const Heightmap& heightmap = scene.data->GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> indices;
    for (auto _ : state)
    {
        // Clearing keeps the capacity, so from the second iteration on the arrays grow without new
        // allocations.
        positions.clear(), normals.clear(), uv0.clear(), uv1.clear(), colors.clear(), indices.clear();
        DetailRandom random;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Seeding per texel makes its 16 spots depend on its position alone and not on the
                // texels before it. Texel (3, 2) has index 19 and gets the seed 19247.
                random.Seed(uint32_t(y * 8 + x) * 1013u);
                for (int n = 0; n < 16; ++n)
                {
                    // The random part moves the spot within its texel: x = 3 with 0.5 gives u =
                    // 3.5 / 8 = 0.4375, which is 28 units on the 64-unit terrain. u is drawn
                    // before w, so swapping the two changes the layout.
                    const float u = (float(x) + random.NextFloat()) / 8, w = (float(y) + random.NextFloat()) / 8;
                    const Vector3f foot(u * size.x, heightmap.GetInterpolatedHeight(u, w), w * size.z);
                    // Maps noise of -0.69 to 0 and of 0.793 to 1; s then drives both the size and
                    // the red channel.
                    const float s = (PerlinNoise(foot.x * 10, foot.z * 10) + 0.69f) / 1.483f;
                    const float angle = random.NextFloat() * 6.2831855f;
                    // Half the quad's width in a random horizontal direction. With s = 0.5 its
                    // length is 0.75, so the quad is 1.5 wide, matching its height of 1 + s.
                    const Vector3f side(std::cos(angle) * (1 + s) * 0.5f, 0, std::sin(angle) * (1 + s) * 0.5f);
                    const Vector3f normal = heightmap.GetInterpolatedNormal(u, w);
                    // Taken before the four corners are appended, so it is the index of corner 0;
                    // the last quad starts at 4092.
                    const uint16_t base = uint16_t(positions.size());
                    const ColorRGBA32 tint(uint8_t(255 * s), 200, 60, 255);
                    for (int corner = 0; corner < 4; ++corner)
                    {
                        // Corners run bottom, top, top, bottom: 0 and 1 lie on the negative side,
                        // 2 and 3 on the positive one. The texture coordinates of the prototype
                        // are read in the same order.
                        const float up = (corner == 1 || corner == 2) ? (1 + s) : 0.0f;
                        positions.push_back(foot + (corner < 2 ? side * -1.0f : side) + Vector3f(0, up, 0));
                        normals.push_back(normal);
                        uv0.push_back(prototype.uvs[size_t(corner)]);
                        uv1.push_back(Vector2f(u, w));
                        colors.push_back(tint);
                    }
                    // Two triangles sharing the diagonal from corner 0 to corner 2.
                    for (uint16_t i : {0, 1, 2, 2, 3, 0})
                        indices.push_back(uint16_t(base + i));
                }
            }
        Mesh* mesh = NewMeshObject();
        const uint32_t count = uint32_t(positions.size());
        mesh->SetVertices(positions.data(), count);
        mesh->SetNormals(normals.data(), count);
        mesh->SetColors32(colors.data(), count);
        mesh->SetUv(0, uv0.data(), count);
        mesh->SetUv(1, uv1.data(), count);
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        mesh->RecalculateBounds();
        Object::DestroyObject(mesh);
    }
    // The arrays outlive the loop, so this is the vertex count of the last mesh, 4096.
    state.counters["vertices"] = double(positions.size());
}
BENCHMARK(BM_PlainDetailLoop)->Unit(benchmark::kMicrosecond);
} // namespace
