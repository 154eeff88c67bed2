// A 513 x 513 terrain seen by one camera on the headless OpenGL ES 3 context: the camera's whole pass
// (the terrain pass choosing every patch's level, then drawing the patches) against a plain loop drawing
// the same patches at the same levels through the device. Both wait for the drawing to finish. And the
// heightmap's SetHeights of 257 x 257 against a plain copy with the same clamps.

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
#include "Runtime/GfxDevice/opengles/GfxGLESModule.h"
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
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
const int kTerrainSize = 513;
const int kHeightsSize = 257;

std::string FlatShader(const char* name, const char* color, const char* tags)
{
    const std::string program = std::string("#ifdef VERTEX\n") +
                                "in highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                                "#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = vec4(" +
                                color + "); }\n#endif\n";
    return std::string("Shader \"") + name +
           "\" {\nProperties {\n_Control (\"c\", 2D) = \"black\" {}\n_Splat0 (\"0\", 2D) = \"white\" {}\n"
           "_MainTex (\"m\", 2D) = \"white\" {}\n}\nSubShader {\nTags { " +
           tags + " }\nPass {\nProgram \"vp\" {\nSubProgram \"gles3 \" {\n\"!!GLES3\n#version 300 es\n" + program +
           "\"\n}\n}\n}\n}\nFallback Off\n}\n";
}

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
    const float u = float(x) / float(size - 1), v = float(y) / float(size - 1);
    const float h = 0.5f + 0.25f * std::sin(u * 9.0f) * std::cos(v * 7.0f) + 0.1f * std::sin((u + v) * 31.0f);
    return int16_t(std::clamp(h, 0.0f, 1.0f) * 32766.0f);
}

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
            built = true;
            s_scene.ready = s_scene.Build();
        }
        return s_scene;
    }

    bool Build()
    {
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule,   &kGfxGLESModule,
            &kSpritesModule,    &kMeshesModule,      &kPlayerModule,    &kMaterialsModule,  &kTextModule,
            &kLightingModule,   &kCameraModule,      &kRenderersModule, &kTerrainModule};
        StartEngineForTests(kModules);
        auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        auto* mapper = &Make<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        device = EnsureGLES30Device();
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
                        {"Diffuse", "0.5, 0.5, 0.5, 1.0", ""}};
        for (const auto& entry : kShaders)
        {
            Shader& shader = Make<Shader>();
            shader.SetScriptText(EngineString(FlatShader(entry.name, entry.color, entry.tags).c_str()));
            mapper->AddShader(shader, EngineString(entry.name));
        }

        TerrainData& data = Make<TerrainData>();
        std::vector<int16_t> samples(size_t(kTerrainSize) * kTerrainSize);
        for (int x = 0; x < kTerrainSize; ++x)
            for (int y = 0; y < kTerrainSize; ++y)
                samples[size_t(x) * kTerrainSize + size_t(y)] = Hill(x, y, kTerrainSize);
        data.GetHeightmap().SetHeights(kTerrainSize, samples.data(), Vector3f(1, 60, 1));

        GameObject& terrainObject = CreateGameObjectWithHideFlags("terrain", 1, 0, "Transform", nullptr);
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
        scene.device->ResetFrameStats();
        GetRenderManager().RenderCameras();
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
    GetRenderManager().RenderCameras();
    scene.device->FinishRendering();
    TerrainRenderer& renderer = *scene.terrain->GetRendererSet(0).terrain;
    int passCount = 0;
    Material* const* splat = renderer.GetSplatMaterials().GetPassMaterials(nullptr, passCount);
    Material* baseMap = renderer.GetSplatMaterials().GetBaseMapMaterial(nullptr);
    std::vector<const QuadTreeNode*> near, far;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kDrawn && node.vbo != nullptr && node.indexCount != 0)
            ((node.flags & QuadTreeNode::kNear) ? near : far).push_back(&node);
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
    state.counters["draws"] = double(near.size() * size_t(passCount) + far.size());
}
BENCHMARK(BM_PlainPatchLoop)->Unit(benchmark::kMicrosecond);

std::vector<int16_t> HeightsSource()
{
    // Out-of-range samples on both sides, so the clamps do work.
    std::vector<int16_t> samples(size_t(kHeightsSize) * kHeightsSize);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(int(i * 2654435761u >> 16) - 16384);
    return samples;
}

void BM_HeightmapSetHeights(benchmark::State& state)
{
    TerrainScene::Get();
    const std::vector<int16_t> samples = HeightsSource();
    TerrainData& data = Make<TerrainData>();
    for (auto _ : state)
    {
        data.GetHeightmap().SetHeights(kHeightsSize, samples.data(), Vector3f(1, 60, 1));
        benchmark::ClobberMemory();
    }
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
        for (size_t i = 0; i < samples.size(); ++i)
            out[i] = std::min<int16_t>(std::max<int16_t>(samples[i], 0), 32766);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samples.size()));
}
BENCHMARK(BM_PlainClampedCopy)->Unit(benchmark::kMicrosecond);
} // namespace
