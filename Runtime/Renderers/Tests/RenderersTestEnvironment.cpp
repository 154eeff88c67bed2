/*
 * Prepares the engine for renderer tests and supplies the objects they draw with. SetUp starts the
 * modules and installs the fixture's device; the Make functions then create game objects and
 * meshes and record their instance IDs in m_Made. TearDown destroys whatever is left of those,
 * flushes the renderer and scene queues, and unsets the device last.
 */
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

void StartRenderersTests()
{
    // The GLES back end too, so the pixel tests can make a real device.
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxOpenGLESModule, &kTexturesModule, &kSpritesModule,
        &kMeshesModule,     &kPlayerModule,      &kMaterialsModule, &kTextModule,     &kLightingModule, &kCameraModule,
        &kRenderersModule};
    // SetUp comes through here before each test, so this call is repeated within one process.
    StartEngineForTests(kModules);
}

// Binds the first count entries of the list below, each to its default target: a count of 3 gives
// vertex, normal and first texture coordinate. The count must lie between 0 and 5, the length of
// the list.
ChannelBindings MakeBindings(int count)
{
    static const int kSources[] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0,
                                   kShaderChannelColor, kShaderChannelTangent};
    ChannelBindings bindings;
    for (int i = 0; i < count; ++i)
        bindings.Bind(unsigned(kSources[i]), GetDefaultTargetForSource(kSources[i]));
    return bindings;
}

// Fills a mesh with predictable data for any vertex count. Indices are 16 bits wide, so vertices
// past 65535 cannot be addressed.
void FillTestMesh(Mesh& mesh, int vertices, int topology, int maxTriangles)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < vertices; ++i)
    {
        // Points step 0.1 radian along the unit circle while z cycles through 0, 1 and 2, so the
        // mesh has depth although each normal points along z.
        const float a = float(i) * 0.1f;
        positions.emplace_back(std::cos(a), std::sin(a), float(i % 3));
        normals.emplace_back(0, 0, 1);
        uvs.emplace_back(float(i) / float(vertices), 0.5f);
        // Green carries the vertex index and wraps after 255, so vertex 256 has 0 again.
        colors.emplace_back(255, uint8_t(i), 0, 255);
    }
    mesh.SetVertices(positions.data(), uint32_t(vertices));
    mesh.SetNormals(normals.data(), uint32_t(vertices));
    mesh.SetUv(0, uvs.data(), uint32_t(vertices));
    mesh.SetColors32(colors.data(), uint32_t(vertices));
    std::vector<uint16_t> indices;
    // Triangles form a fan around vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4),
    // unless maxTriangles cuts the fan short. Fewer than three vertices give no indices. Other
    // topologies list each vertex once, in order.
    if (topology == kMeshTopologyTriangles)
        for (int i = 1; i + 1 < vertices && i <= maxTriangles; ++i)
            indices.insert(indices.end(), {0, uint16_t(i), uint16_t(i + 1)});
    else
        for (int i = 0; i < vertices; ++i)
            indices.push_back(uint16_t(i));
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, topology, kMeshIndices16Bit);
}

void RenderersTest::SetUp()
{
    StartRenderersTests();
    SetGfxDevice(&device);
    // Handles updates still pending before the test body makes its own renderers.
    Renderer::UpdatePendingRenderers();
}

void RenderersTest::TearDown()
{
    {
        // Captures log output only while the objects are destroyed; the scope ends before the
        // remaining cleanup.
        LogCapture quiet;
        for (InstanceID id : m_Made)
            if (Object* object = Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    m_Made.clear();
    // The current camera may be one of the objects just destroyed, so it is reset before the
    // queues are processed.
    GetRenderManager().SetCurrentCamera(nullptr);
    Renderer::UpdatePendingRenderers();
    GetScene().ApplyPendingRemovals();
    SetGfxDevice(nullptr);
}

GameObject& RenderersTest::MakeObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(position);
    // Recording the ID hands cleanup to TearDown; the returned reference is good until then.
    m_Made.push_back(gameObject.GetInstanceID());
    return gameObject;
}

Mesh& RenderersTest::MakeMesh(int vertices, int topology, int maxTriangles)
{
    Mesh* mesh = NewMeshObject();
    m_Made.push_back(mesh->GetInstanceID());
    FillTestMesh(*mesh, vertices, topology, maxTriangles);
    return *mesh;
}

Camera& RenderersTest::MakeCamera(const Vector3f& position)
{
    GameObject& gameObject = MakeObject("camera", position);
    return *static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
}

// The mesh is not recorded here, so its cleanup rests with whoever made it, usually through
// MakeMesh.
MeshRenderer& RenderersTest::MakeMeshRenderer(Mesh* mesh, const Vector3f& position)
{
    GameObject& gameObject = MakeObject("mesh", position);
    auto* filter = static_cast<MeshFilter*>(AddComponent(gameObject, ClassID(MeshFilter), nullptr, nullptr));
    // The filter has its mesh before the renderer is added, the reverse of the round-trip test,
    // where the renderer is there first.
    filter->SetSharedMeshObject(mesh);
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID(MeshRenderer), nullptr, nullptr));
    // Processes the new renderer's pending update now, so callers need not flush it themselves.
    Renderer::UpdatePendingRenderers();
    return *renderer;
}
