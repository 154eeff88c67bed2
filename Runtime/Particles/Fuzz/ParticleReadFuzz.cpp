// Reading a particle system or its renderer from its file form onto a game object, then waking it,
// simulating two frames and drawing it for a camera on a recording device. Input: one byte choosing the
// class, then the bytes of the serialized component.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
GameObject& MakeHolder(const char* name)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    AddComponent(gameObject, ClassID(ParticleSystemRenderer), nullptr, nullptr);
    AddComponent(gameObject, ClassID(ParticleSystem), nullptr, nullptr);
    return gameObject;
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kMeshesModule,      &kPlayerModule,
                                                   &kMaterialsModule,  &kLightingModule,    &kCameraModule,
                                                   &kParticlesModule};
    StartEngineForTests(kModules);
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    GameObject& holder = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
    holder.GetTransform().SetPosition(Vector3f(0, 0, -10));
    GetRenderManager().SetCurrentCamera(static_cast<Camera*>(AddComponent(holder, ClassID(Camera), nullptr, nullptr)));
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    GameObject& gameObject = MakeHolder("seed");
    auto& system = *gameObject.QueryComponent<ParticleSystem>();
    auto& renderer = *gameObject.QueryComponent<ParticleSystemRenderer>();
    system.m_EmissionModule.m_BurstCount = 1;
    system.m_ColorModule->enabled = true;
    system.m_ColorModule->gradient.minMaxState = kMMGTwoGradients;
    system.m_UVModule->enabled = true;
    system.m_UVModule->tilesX = 3;
    system.m_SizeModule->enabled = true;
    system.m_RotationModule->enabled = true;
    system.m_ShapeModule.type = kShapeHemisphere;
    std::vector<uint8_t> bytes = WriteObjectBytes(system);
    bytes.insert(bytes.begin(), uint8_t(0));
    seeds.Add("system", bytes.data(), bytes.size());
    for (int mode : {kParticleRenderBillboard, kParticleRenderStretched, kParticleRenderVertical, kParticleRenderMesh})
    {
        renderer.m_RenderMode = mode;
        renderer.m_SortMode = kParticleSortByDistance;
        bytes = WriteObjectBytes(renderer);
        bytes.insert(bytes.begin(), uint8_t(1));
        seeds.Add(mode == kParticleRenderMesh ? "renderer-mesh" : "renderer", bytes.data(), bytes.size());
    }
    DestroyObjectImmediate(&gameObject);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    GameObject& gameObject = MakeHolder("fuzz");
    auto& system = *gameObject.QueryComponent<ParticleSystem>();
    auto& renderer = *gameObject.QueryComponent<ParticleSystemRenderer>();
    Component& target = data[0] % 2 == 0 ? static_cast<Component&>(system) : renderer;
    ReadObjectBytes(target, data + 1, size - 1);
    target.SetGameObjectInternal(&gameObject);
    target.CheckConsistency();
    target.AwakeFromLoad(kAwakeFromLoadQueue);
    system.Play(true);
    for (int frame = 0; frame < 2; ++frame)
    {
        system.PrepareUpdate(0.1f, false);
        system.Update(system.GetParticles(), 0.1f, false, false, 0);
        ParticleSystem::FinishUpdate(system);
    }
    Renderer::UpdatePendingRenderers();
    ChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    renderer.Render(0, channels);
    DestroyObjectImmediate(&gameObject);
    Renderer::UpdatePendingRenderers();
    return 0;
}
