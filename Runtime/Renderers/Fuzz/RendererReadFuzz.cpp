// Reading a line, trail, mesh filter, mesh renderer, text mesh or skinned mesh renderer from its file form onto a game object, then
// waking it, refreshing its bounds and drawing it for a camera on a recording device. Input: one byte
// choosing the class, then the bytes of the serialized component.

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/TextMesh.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Feeds arbitrary bytes to one component at a time and takes it through reading, waking, a bounds
// query and a direct Render call. ZanthFuzzInitialize must run first, since it starts the modules
// and installs the device, time manager and current camera that the other two functions work with.
// The seeds and the inputs share one layout, a kind byte followed by the component's bytes, and
// the kind is an index into this table. Reordering the table therefore changes what stored inputs
// mean, and also the literal 3 tested in ZanthFuzzOneInput.
const int kClasses[] = {ClassID(LineRenderer), ClassID(TrailRenderer), ClassID(MeshFilter), ClassID(MeshRenderer),
                        ClassID(TextMesh), ClassID(SkinnedMeshRenderer)};
// Runs parallel to kClasses: entry i names the seed of class i.
const char* const kClassNames[] = {"line", "trail", "filter", "renderer", "text", "skinned"};
constexpr int kClassCount = int(sizeof(kClasses) / sizeof(kClasses[0]));

Component* AddTo(GameObject& gameObject, int classID)
{
    return AddComponent(gameObject, classID, nullptr, nullptr);
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kMeshesModule,      &kPlayerModule,
                                                   &kMaterialsModule,  &kTextModule,        &kCameraModule,
                                                   &kRenderersModule};
    StartEngineForTests(kModules);
    // Static because SetGfxDevice is handed its address and the device is used long after this
    // function returns.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    GameObject& holder = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
    holder.GetTransform().SetPosition(Vector3f(0, 0, -10));
    // Render is called directly further down, not through a camera loop, so the current camera has
    // to be set by hand.
    GetRenderManager().SetCurrentCamera(static_cast<Camera*>(AddTo(holder, ClassID(Camera))));
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    for (int kind = 0; kind < kClassCount; ++kind)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
        Component* component = AddTo(gameObject, kClasses[kind]);
        // At most the matching casts succeed. A mesh filter or mesh renderer matches none of them
        // and is written with its defaults.
        if (auto* line = dynamic_cast<LineRenderer*>(component))
            line->SetPositions({{0, 0, 0}, {1, 2, 3}, {-1, 0, 4}});
        if (auto* trail = dynamic_cast<TrailRenderer*>(component))
            trail->m_Autodestruct = true;
        if (auto* text = dynamic_cast<TextMesh*>(component))
            text->SetText("<b>Hi</b>\tthere\nline");
        if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(component))
        {
            skinned->m_UpdateWhenOffscreen = true;
            skinned->m_BlendShapeWeights.push_back(25);
            skinned->m_BlendShapeWeights.push_back(100);
        }
        std::vector<uint8_t> bytes = WriteObjectBytes(*component);
        // The kind goes in front only after the component is written, giving the layout
        // ZanthFuzzOneInput takes apart.
        bytes.insert(bytes.begin(), uint8_t(kind));
        seeds.Add(kClassNames[kind], bytes.data(), bytes.size());
        DestroyObjectImmediate(&gameObject);
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The remainder maps every byte value to a class: 8 % 6 is 2, the mesh filter. Seed bytes 0 to
    // 5 map to themselves.
    const int kind = data[0] % kClassCount;
    GameObject& gameObject = CreateGameObjectWithHideFlags("fuzz", 1, 0, "Transform", nullptr);
    Component* component = AddTo(gameObject, kClasses[kind]);
    // Index 3 is the mesh renderer, which gets a mesh filter beside it on the same object.
    if (kind == 3)
        AddTo(gameObject, ClassID(MeshFilter));
    // A one-byte input arrives here with a length of zero.
    ReadObjectBytes(*component, data + 1, size - 1);
    // The owner a file names is resolved by the loader; here the component stays on its game object.
    component->SetGameObjectInternal(&gameObject);
    // Waking follows the owner's restoration, so it runs with the component attached to this
    // object and not to whatever the bytes named.
    component->AwakeFromLoad(kAwakeFromLoadQueue);
    Renderer::UpdatePendingRenderers();
    // A component that is not a Renderer, such as the mesh filter, is done after waking.
    if (auto* renderer = dynamic_cast<Renderer*>(component))
    {
        AABB bounds;
        renderer->SetTransformInfoDirty();
        renderer->GetWorldAABB(bounds);
        ChannelBindings channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        renderer->Render(0, channels);
    }
    DestroyObjectImmediate(&gameObject);
    // Runs once more after the destruction, before the next input creates its own object.
    Renderer::UpdatePendingRenderers();
    return 0;
}
