// Reading a particle system, its renderer, a wind zone or one of the older emitter pipeline's components
// from its file form onto a game object, then waking it, simulating two frames and drawing it for a camera
// on a recording device. Input: one byte choosing the class, then the bytes of the serialized component.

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
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// The holder carries all three newer component kinds, so one object serves whichever of them the
// input picks. Callers fetch the components by type and destroy the object themselves.
GameObject& MakeHolder(const char* name)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    AddComponent(gameObject, ClassID(ParticleSystemRenderer), nullptr, nullptr);
    AddComponent(gameObject, ClassID(ParticleSystem), nullptr, nullptr);
    AddComponent(gameObject, ClassID(WindZone), nullptr, nullptr);
    return gameObject;
}

// The older pipeline: an emitter of the chosen kind with its animator, collider and renderer.
GameObject& MakeLegacyHolder(const char* name, bool mesh)
{
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
    // Both kinds derive from ParticleEmitter, so callers can query the base class and get
    // whichever one was added here.
    AddComponent(gameObject, mesh ? ClassID(MeshParticleEmitter) : ClassID(EllipsoidParticleEmitter), nullptr, nullptr);
    AddComponent(gameObject, ClassID(ParticleAnimator), nullptr, nullptr);
    AddComponent(gameObject, ClassID(WorldParticleCollider), nullptr, nullptr);
    AddComponent(gameObject, ClassID(ParticleRenderer), nullptr, nullptr);
    return gameObject;
}

// The values are the first byte of each input, so reordering them changes what existing inputs
// mean. ZanthFuzzOneInput sends everything from kFuzzEllipsoidEmitter on to FuzzLegacy, and
// ZanthFuzzSeeds writes the first two as plain 0 and 1.
enum FuzzClass
{
    kFuzzSystem,
    kFuzzRenderer,
    kFuzzWindZone,
    kFuzzEllipsoidEmitter,
    kFuzzMeshEmitter,
    kFuzzAnimator,
    kFuzzWorldCollider,
    kFuzzLegacyRenderer,
    kFuzzClassCount
};

// Puts the class byte in front of the object's bytes, which is the layout ZanthFuzzOneInput takes
// apart. A kind is below kFuzzClassCount, so the modulo there gives the same kind back.
void AddSeed(FuzzSeeds& seeds, const char* name, FuzzClass kind, Object& object)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(object);
    bytes.insert(bytes.begin(), uint8_t(kind));
    seeds.Add(name, bytes.data(), bytes.size());
}

// Takes the bytes after the class byte, so size may be 0 here.
int FuzzLegacy(FuzzClass kind, const uint8_t* data, size_t size)
{
    GameObject& gameObject = MakeLegacyHolder("legacy fuzz", kind == kFuzzMeshEmitter);
    auto& emitter = *gameObject.QueryComponent<ParticleEmitter>();
    // Stays the target for both emitter kinds; the other three kinds replace it with their own
    // component on the same object.
    Component* target = &emitter;
    if (kind == kFuzzAnimator)
        target = gameObject.QueryComponent<ParticleAnimator>();
    else if (kind == kFuzzWorldCollider)
        target = gameObject.QueryComponent<WorldParticleCollider>();
    else if (kind == kFuzzLegacyRenderer)
        target = gameObject.QueryComponent<ParticleRenderer>();
    ReadObjectBytes(*target, data, size);
    // Set after the read, so the component belongs to this holder whatever the read left in it.
    target->SetGameObjectInternal(&gameObject);
    target->CheckConsistency();
    target->AwakeFromLoad(kAwakeFromLoadQueue);
    // The emitter runs the frames whichever component was read, so it is woken too; when it is
    // itself the target it wakes twice.
    emitter.AwakeFromLoad(kAwakeFromLoadQueue);
    for (int frame = 0; frame < 2; ++frame)
        emitter.UpdateParticleSystem(0.1f);
    // The emitter's frame queues a scene update for its renderer, so the queue is worked off
    // before drawing.
    Renderer::UpdatePendingRenderers();
    ChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    gameObject.QueryComponent<ParticleRenderer>()->Render(0, channels);
    DestroyObjectImmediate(&gameObject);
    // Works the queue off once more after the destruction, before the next input starts.
    Renderer::UpdatePendingRenderers();
    return 0;
}
} // namespace

// Builds the state that all later inputs share: the modules, the device, the time manager and the
// current camera. The modules start first because the objects below are created through their
// classes.
void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kMeshesModule,      &kPlayerModule,
                                                   &kMaterialsModule,  &kLightingModule,    &kCameraModule,
                                                   &kParticlesModule};
    StartEngineForTests(kModules);
    // Static because SetGfxDevice is given its address, which has to stay valid after this
    // function returns.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    GameObject& holder = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
    holder.GetTransform().SetPosition(Vector3f(0, 0, -10));
    // The camera's object is left alive, since the render manager goes on using it for each
    // input's Render call.
    GetRenderManager().SetCurrentCamera(static_cast<Camera*>(AddComponent(holder, ClassID(Camera), nullptr, nullptr)));
}

// Gives each of the eight classes at least one well-formed input, written from live components
// with some fields changed.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    GameObject& gameObject = MakeHolder("seed");
    auto& system = *gameObject.QueryComponent<ParticleSystem>();
    auto& renderer = *gameObject.QueryComponent<ParticleSystemRenderer>();
    system.m_EmissionModule.m_BurstCount = 1;
    // The modules are switched on so that a run from this seed simulates them as well as reading
    // their fields.
    system.m_ColorModule->enabled = true;
    system.m_ColorModule->gradient.minMaxState = kMMGTwoGradients;
    system.m_UVModule->enabled = true;
    system.m_UVModule->tilesX = 3;
    system.m_SizeModule->enabled = true;
    system.m_RotationModule->enabled = true;
    system.m_ShapeModule.type = kShapeHemisphere;
    std::vector<uint8_t> bytes = WriteObjectBytes(system);
    // 0 is kFuzzSystem.
    bytes.insert(bytes.begin(), uint8_t(0));
    seeds.Add("system", bytes.data(), bytes.size());
    // One renderer object is written four times, and only its render mode differs between the
    // seeds.
    for (int mode : {kParticleRenderBillboard, kParticleRenderStretched, kParticleRenderVertical, kParticleRenderMesh})
    {
        renderer.m_RenderMode = mode;
        renderer.m_SortMode = kParticleSortByDistance;
        bytes = WriteObjectBytes(renderer);
        // 1 is kFuzzRenderer.
        bytes.insert(bytes.begin(), uint8_t(1));
        seeds.Add(mode == kParticleRenderMesh ? "renderer-mesh" : "renderer", bytes.data(), bytes.size());
    }
    auto& zone = *gameObject.QueryComponent<WindZone>();
    zone.m_Mode = WindZone::kSpherical;
    AddSeed(seeds, "wind-zone", kFuzzWindZone, zone);
    DestroyObjectImmediate(&gameObject);

    // The first pass has the ellipsoid emitter and also writes the animator, collider and renderer
    // seeds, matching FuzzLegacy, which gives those three kinds an ellipsoid holder. The second
    // pass adds only the mesh emitter.
    for (bool mesh : {false, true})
    {
        GameObject& legacy = MakeLegacyHolder("legacy seed", mesh);
        auto& emitter = *legacy.QueryComponent<ParticleEmitter>();
        // The ellipsoid seed therefore emits continuously and the mesh seed in one shot.
        emitter.m_OneShot = mesh;
        AddSeed(seeds, mesh ? "mesh-emitter" : "ellipsoid-emitter", mesh ? kFuzzMeshEmitter : kFuzzEllipsoidEmitter,
                emitter);
        if (!mesh)
        {
            auto& animator = *legacy.QueryComponent<ParticleAnimator>();
            // The file form keeps this as a bool, so a fresh animator that reads the seed gets 1
            // back.
            animator.m_Autodestruct = 1;
            animator.rndForce = Vector3f(1, 2, 3);
            AddSeed(seeds, "animator", kFuzzAnimator, animator);
            AddSeed(seeds, "world-collider", kFuzzWorldCollider, *legacy.QueryComponent<WorldParticleCollider>());
            auto& legacyRenderer = *legacy.QueryComponent<ParticleRenderer>();
            legacyRenderer.m_StretchParticles = 3;
            // Four by two makes a sheet of eight tiles.
            legacyRenderer.m_XTile = 4;
            legacyRenderer.m_YTile = 2;
            AddSeed(seeds, "legacy-renderer", kFuzzLegacyRenderer, legacyRenderer);
        }
        DestroyObjectImmediate(&legacy);
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // Without a class byte there is nothing to choose, and size - 1 below would wrap round to a
    // huge length.
    if (size == 0)
        return 0;
    // The modulo makes every byte name a class: 10 gives 2, the wind zone, and 200 gives 0, the
    // system.
    const auto kind = FuzzClass(data[0] % kFuzzClassCount);
    if (kind >= kFuzzEllipsoidEmitter)
        return FuzzLegacy(kind, data + 1, size - 1);
    GameObject& gameObject = MakeHolder("fuzz");
    auto& system = *gameObject.QueryComponent<ParticleSystem>();
    auto& renderer = *gameObject.QueryComponent<ParticleSystemRenderer>();
    Component& target = kind == kFuzzSystem ? static_cast<Component&>(system)
                        : kind == kFuzzRenderer ? static_cast<Component&>(renderer)
                                                : static_cast<Component&>(*gameObject.QueryComponent<WindZone>());
    // The zone has no frame of its own here, so the system's external forces are turned on to let
    // it act on the particles.
    if (kind == kFuzzWindZone)
        system.m_ExternalForcesModule->enabled = true;
    ReadObjectBytes(target, data + 1, size - 1);
    target.SetGameObjectInternal(&gameObject);
    target.CheckConsistency();
    target.AwakeFromLoad(kAwakeFromLoadQueue);
    // Started by hand whichever component was read, so the two frames run on a playing system.
    system.Play(true);
    for (int frame = 0; frame < 2; ++frame)
    {
        // Each frame goes through prepare, update and finish in this order, on the system's own
        // particle array.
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
