/*
 * Draws glowing discs for the scene in one triangle-strip batch. A component takes a handle when
 * it joins the manager, pushes its position, colour, size and layer bit whenever its transform
 * changes, and gives the handle back when it leaves. The manager holds the entries in a flat list
 * and registers itself for rendering as that list fills or empties. Drawing turns each centre into
 * view space on the CPU and builds the fan there, so the batch goes out with identity world and
 * view matrices.
 */
#include "Runtime/Camera/Halo.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/HiddenMaterial.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/GfxDevice/ChannelBindings.h"

namespace
{
PPtr<Material> gHaloMaterial;

// The cast relies on the handler being registered under Halo's own class ID in InitializeClass.
void OnTransformChangedHandler(Object* receiver, int, MessageData&) { static_cast<Halo*>(receiver)->UpdateHalo(); }

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
// The fan is copied into the buffer as raw bytes, so 12 + 4 + 8 must add up to 24 with no padding.
static_assert(sizeof(HaloVertex) == 24, "position, colour and uv0 as the dynamic buffer lays them out");
} // namespace

Material* GetHaloMaterial() { return GetHiddenMaterial(gHaloMaterial, "Hidden/Internal-Halo"); }

void ReleaseHaloMaterial() { ReleaseHiddenMaterial(gHaloMaterial); }

void Halo::RegisterClass() { RegisterObjectClass<Halo>(kConcreteClass); }

void Halo::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedHandler, 0);
}

Halo::Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Halo::~Halo()
{
    // A handle is still held here if RemoveFromManager did not run first; the manager itself may
    // already be gone.
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->DeleteHalo(m_Handle);
}

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Size, "m_Size", 2048);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Halo)

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Handle 0 means the component is not with the manager, and AddToManager will push the loaded
    // values itself.
    if ((mode & 1) == 0 && m_Handle != 0)
        UpdateHalo();
    GetHaloMaterial();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManagerPtr();
    // Without a manager the handle stays 0, which makes the UpdateHalo call below return without
    // doing anything.
    m_Handle = manager != nullptr ? manager->AddHalo() : 0;
    UpdateHalo();
}

void Halo::RemoveFromManager()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->DeleteHalo(m_Handle);
    // Cleared because AddHalo can hand the same number out again; a stale handle would then change
    // or delete another component's entry.
    m_Handle = 0;
}

void Halo::UpdateHalo()
{
    HaloManager* manager = m_Handle != 0 ? GetHaloManagerPtr() : nullptr;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
    if (manager == nullptr || transform == nullptr)
        return;
    // The layer becomes a single bit, so layer 5 is stored as 32 and can be tested against a
    // camera's culling mask with one AND.
    manager->UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, 1u << gameObject->GetLayer());
}

void HaloLayer::RegisterClass() { RegisterObjectClass<HaloLayer>(kConcreteClass); }

HaloLayer::~HaloLayer() = default;

void HaloManager::RegisterClass() { RegisterObjectClass<HaloManager>(kConcreteClass); }

HaloManager::HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode), m_Halos(label) {}

HaloManager::~HaloManager()
{
    if (m_Registered)
        if (RenderManager* renderManager = GetRenderManagerPtr())
            renderManager->RemoveCameraRenderable(this);
    RemoveManagerFromContext(this);
}

void HaloManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Set before UpdateRegistration, which reads it. Halos added earlier wait in the list until
    // this point.
    m_Awake = true;
    UpdateRegistration();
}

// Listed with the render manager only while there are halos: a camera whose loop meets no renderable
// can keep its last frame.
void HaloManager::UpdateRegistration()
{
    const bool wanted = m_Awake && !m_Halos.empty();
    // Leaving early when nothing changed keeps add and remove calls paired, so the manager is not
    // listed twice.
    if (wanted == m_Registered)
        return;
    if (wanted)
        GetRenderManager().AddCameraRenderable(this, kQueue);
    else if (RenderManager* renderManager = GetRenderManagerPtr())
        renderManager->RemoveCameraRenderable(this);
    m_Registered = wanted;
}

int HaloManager::AddHalo()
{
    // Entries stay in ascending handle order, so the last one is the largest and adding 1 cannot
    // clash with a live handle. With 1, 2, 3 in the list, deleting 2 makes the next handle 4,
    // while deleting 3 makes it 3 again.
    const int handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(HaloEntry{Vector3f(0, 0, 0), ColorRGBA32(0, 0, 0, 255), 1.0f, handle, 1u});
    UpdateRegistration();
    return handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layers)
{
    // An unknown handle matches nothing and is ignored.
    for (HaloEntry& entry : m_Halos)
        if (entry.handle == handle)
        {
            entry.position = position;
            entry.color = color;
            entry.size = size;
            entry.layers = layers;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            // Erasing in place keeps the order that AddHalo depends on; swapping in the last entry
            // would break it.
            m_Halos.erase(m_Halos.begin() + i);
            UpdateRegistration();
            return;
        }
}

void HaloManager::RenderRenderable(Camera& camera)
{
    if (m_Halos.empty() || camera.GetRenderLoop().hasReplacementShader || !HasGfxDevice())
        return;
    Material* material = GetHaloMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Entries beyond the first kMaxHalos are not drawn, even when some of the earlier ones are
    // culled.
    const int count = int(std::min<size_t>(m_Halos.size(), kMaxHalos));
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    void* memory = nullptr;
    // Space is reserved for the case where no halo is culled; the count really written is given at
    // release.
    if (!vbo.GetChunk(mask, uint32_t(count) * 21, 0, DynamicVBO::kDrawTriangleStrip, &memory, nullptr))
        return;
    HaloVertex* out = static_cast<HaloVertex*>(memory);
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    const uint32_t cullingMask = camera.GetCullingMask();
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const HaloEntry& entry = m_Halos[size_t(i)];
        const Vector3f v = view.MultiplyPoint3(entry.position);
        const float r = entry.size;
        // The camera looks down negative z, so the centre must be at least one radius in front:
        // with size 5, a z of -4 is skipped and -5 passes. Writing the test negated also drops a
        // NaN depth.
        if (!(v.z <= -r) || (entry.layers & cullingMask) == 0)
            continue;
        ColorRGBA32 color = entry.color;
        // Fades in between one and two radii away.
        if (v.z > -2.0f * r)
        {
            // The factor runs from 1 at one radius to about 256 at two. With size 5 and z -7.5 it
            // is int(127.5 + 0.5) + 1 = 129, which turns a channel of 128 into 64. A size of 0
            // cannot reach this division, because z is then at most 0 and fails the test above.
            const int f = int(255.0f * (-v.z / r - 1.0f) + 0.5f) + 1;
            color = ColorRGBA32(uint8_t(color.r * f / 256), uint8_t(color.g * f / 256), uint8_t(color.b * f / 256),
                                uint8_t(color.a * f / 256));
        }
        // The centre is pulled a third of the radius towards the camera, making the fan a shallow
        // cone: size 3 at z -10 puts it near -9.
        const HaloVertex c{Vector3f(v.x, v.y, v.z + 0.333f * r), color, 0.5f, 0.5f};
        auto ring = [&](float dx, float dy, float u, float w) {
            return HaloVertex{Vector3f(v.x + dx * r, v.y + dy * r, v.z), color, u, w};
        };
        // Centre and rim alternate, giving eight visible triangles among zero-area ones. The
        // doubled centre at both ends joins one halo to the next in the strip without a visible
        // bridge.
        const HaloVertex fan[21] = {c, c, ring(-1, 0, 0, 0.5f), c, ring(-1, -1, 0, 0), c, ring(0, -1, 0.5f, 0),
                                    c, ring(1, -1, 1, 0), c, ring(1, 0, 1, 0.5f), c, ring(1, 1, 1, 1),
                                    c, ring(0, 1, 0.5f, 1), c, ring(-1, 1, 0, 1), c, ring(-1, 0, 0, 0.5f), c, c};
        // Indexed by the written count, not by i, so culled halos leave no gaps in the strip.
        std::memcpy(out + written * 21, fan, sizeof(fan));
        ++written;
    }
    vbo.ReleaseChunk(uint32_t(written) * 21, 0);

    float savedView[16], savedWorld[16];
    // Copied by value, because the device's matrices are replaced below and must be put back
    // afterwards.
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    std::memcpy(savedWorld, device.GetWorldMatrix(), sizeof(savedWorld));
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are already in view space; keeping the camera's view matrix would transform
    // them twice. The projection is left as it was.
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    Shader* shader = material->GetShader();
    const ChannelBindings* channels = material->SetPassWithShader(0, shader, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
    if (channels != nullptr && written > 0)
        vbo.DrawChunk(*channels);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

HaloManager* GetHaloManagerPtr()
{
    return ObjectCast<HaloManager>(GetManagerPtrFromContext(ManagerContext::kHaloManager));
}
