/*
 * Draws lens flares as textured quads in view space and fades each one in or out by whether the
 * camera can see its source. A source component takes a slot in the manager and pushes its
 * settings there whenever its transform changes; a layer component on a camera gives that camera
 * its own list of fades, one per slot. RenderFlares first advances the current camera's fades with
 * a viewport test and a raycast, then has the flare asset of each visible slot write its quads.
 * Slots are reused and never removed, so a handle stays valid and the fade lists keep matching the
 * slots by index.
 */
#include "Runtime/Camera/LensFlare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/HiddenMaterial.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
PPtr<Material> gFlareMaterial;

void OnTransformChangedHandler(Object* receiver, int, MessageData&) { static_cast<LensFlare*>(receiver)->UpdateFlare(); }

// Flare::Draw fills raw chunk memory through this struct, so its order and size must agree with
// the channel mask given there: 12 bytes of position, 4 of colour and 8 of uv.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "position, colour and uv0 as the dynamic buffer lays them out");

// Clamps first, because converting a float outside the range of uint8_t is undefined. The fraction
// is cut off, so 0.5 gives 127.
uint8_t ToByte(float v) { return v < 0.0f ? 0 : v > 1.0f ? 255 : uint8_t(v * 255.0f); }

int FlareTextureID()
{
    static FastPropertyName name;
    return name.GetIndex() >= 0 ? name.GetIndex() : name.Init("_FlareTexture");
}
} // namespace

Material* GetFlareMaterial() { return GetHiddenMaterial(gFlareMaterial, "Hidden/Internal-Flare"); }

void ReleaseFlareMaterial() { ReleaseHiddenMaterial(gFlareMaterial); }

// ----- the asset -----

template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", 2048);
    transfer.Transfer(m_Position, "m_Position", 2048);
    transfer.Transfer(m_Size, "m_Size", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

void Flare::RegisterClass() { RegisterObjectClass<Flare>(kConcreteClass); }

Flare::Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Elements(label) {}

Flare::~Flare() = default;

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 2048);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 2048);
    transfer.Transfer(m_Elements, "m_Elements", 2048);
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Flare)

void Flare::Reset()
{
    Super::Reset();
    m_FlareTexture = PPtr<Texture>();
    m_TextureLayout = 0;
    m_Elements.clear();
    // A reset asset holds one default element, not an empty list, for which Draw would return
    // without drawing.
    m_Elements.push_back(FlareElement());
    m_UseFog = true;
}

void Flare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Negative marks the half-texel sizes as unknown, so the next Draw reads them again from
    // whatever texture the loaded data names.
    m_HalfTexelX = m_HalfTexelY = -1.0f;
}

// Writes umin, umax, vmin, vmax of image k, with v counted from the top of the texture. The
// half-texel insets hx and hy keep bilinear filtering from picking up the neighbouring image.
void Flare::GetCell(int layout, uint32_t k, float hx, float hy, float out[4])
{
    float umin, umax, vmin, vmax;
    if (layout == 0)
    {
        if (k == 0)
            umin = hx, umax = 1 - hx, vmin = hy, vmax = 0.5f - hy;
        else
        {
            // Image 0 fills the top half; the others lie below it in two columns of quarter-height
            // cells. Image 4 gives c = 1 and r = 1, so u runs from 0.5 to 1 and v from 0.75 to 1
            // before the insets.
            const uint32_t c = (k - 1) % 2, r = (k - 1) / 2;
            umin = 0.5f * float(c) + hx, umax = 0.5f * float(c + 1) - hx;
            vmin = 0.5f + 0.25f * float(r) + hy, vmax = 0.5f + 0.25f * float(r + 1) - hy;
        }
    }
    else if (layout == 1)
    {
        if (k == 0)
            umin = 0, umax = 1 - hx, vmin = 0, vmax = 0.5f - hy;
        else if (k == 1)
            umin = 0, umax = 0.5f - hx, vmin = 0.5f, vmax = 0.75f - hy;
        else if (k == 2)
            umin = 0, umax = 0.5f - hx, vmin = 0.75f, vmax = 1 - hy;
        else
        {
            // Images from 3 on share the lower right quarter in two columns of small cells. Image
            // 6 gives c = 1 and r = 1: u from 0.75 to 1, v from 0.625 to 0.75.
            const uint32_t c = (k - 3) % 2, r = (k - 3) / 2;
            umin = 0.5f + 0.25f * float(c) + hx, umax = 0.5f + 0.25f * float(c + 1) - hx;
            vmin = 0.5f + 0.125f * float(r) + hy, vmax = 0.5f + 0.125f * float(r + 1) - hy;
        }
    }
    else
    {
        // n x n cells; a layout below 0 counts as one cell (the stored value is not trusted).
        const uint32_t n = layout > 1 ? uint32_t(layout - 1) : 1u;
        // Layout 3 gives a 2 x 2 grid counted row by row, so image 3 covers 0.5 to 1 in both
        // directions.
        const float size = 1.0f / float(n);
        umin = float(k % n) * size + hx, umax = float(k % n + 1) * size - hx;
        vmin = float(k / n) * size + hy, vmax = float(k / n + 1) * size - hy;
    }
    out[0] = umin, out[1] = umax, out[2] = vmin, out[3] = vmax;
}

// Writes one quad per element for a source at view-space point p. The intensity passed in is the
// camera's fade times the source's brightness, and fog lowers it further.
void Flare::Draw(const Vector3f& p, float intensity, const FlareEntry& entry, const ChannelBindings& channels)
{
    if (m_HalfTexelX < 0.0f || m_HalfTexelY < 0.0f)
    {
        Texture* texture = m_FlareTexture;
        m_HalfTexelX = texture != nullptr ? 0.5f * std::fabs(texture->GetTexelSizeX()) : 0.0f;
        m_HalfTexelY = texture != nullptr ? 0.5f * std::fabs(texture->GetTexelSizeY()) : 0.0f;
    }
    float cx = 1.0f, sy = 0.0f;
    const float length2 = p.x * p.x + p.y * p.y;
    // Avoids dividing by a length near 0. A source at the view centre has no direction, so the
    // default along +x is kept for rotating elements.
    if (length2 > 0.00001f)
    {
        const float length = std::sqrt(length2);
        cx = p.x / length, sy = p.y / length;
    }
    if (m_UseFog)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            intensity *= 1.0f - settings->CalcFogFactor(p.z);
    if (m_Elements.empty())
        return;

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    void* memory = nullptr;
    // Four vertices are reserved per element; the loop must write exactly that many, and
    // ReleaseChunk is told the same count.
    if (!vbo.GetChunk(mask, uint32_t(m_Elements.size()) * 4, 0, DynamicVBO::kDrawQuads, &memory, nullptr))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    for (const FlareElement& element : m_Elements)
    {
        float cell[4];
        GetCell(m_TextureLayout, element.m_ImageIndex, m_HalfTexelX, m_HalfTexelY, cell);
        // Growing the quad with depth cancels the perspective shrink, so an element keeps its size
        // on screen. Zooming elements also shrink as the source fades.
        const float h = element.m_Size * p.z * (element.m_Zoom ? intensity * 0.01f : 0.01f);
        // Without rotation c and s both equal h, which gives an upright square. With rotation the
        // corners lie at 1.4 * h, about the root of 2, along and across the direction of p, so the
        // square keeps its size while one diagonal points along the line to the view centre.
        const float c = element.m_Rotate ? cx * 1.4f * h : h;
        const float s = element.m_Rotate ? sy * 1.4f * h : h;
        // Slides the element along the line from the source through the view centre: position 0
        // sits on the source, 1 at the centre, and 2 mirrors the source on the far side.
        const Vector3f centre((1.0f - element.m_Position) * p.x, (1.0f - element.m_Position) * p.y, p.z);
        ColorRGBAf k = element.m_Color;
        // m_Fade counts only for elements that take the light's colour; with it off they keep full
        // strength until the source's fade reaches 0 and RenderFlares skips it. Other elements
        // always follow the intensity.
        const float scale = element.m_UseLightColor ? (element.m_Fade ? intensity : 1.0f) : intensity;
        if (element.m_UseLightColor)
            k = ColorRGBAf(k.r * entry.color.r, k.g * entry.color.g, k.b * entry.color.b, k.a * entry.color.a);
        const ColorRGBA32 color(ToByte(k.r * scale), ToByte(k.g * scale), ToByte(k.b * scale), ToByte(k.a * scale));
        // GetCell counts v from the top, hence the 1 - v below. For a negative p.z both c and s
        // change sign, so the first corner written is then the upper right one and gets umax.
        const float umin = cell[0], umax = cell[1], vmin = cell[2], vmax = cell[3];
        *out++ = FlareVertex{centre + Vector3f(-c, -s, 0), color, umax, 1 - vmin};
        *out++ = FlareVertex{centre + Vector3f(s, -c, 0), color, umin, 1 - vmin};
        *out++ = FlareVertex{centre + Vector3f(c, s, 0), color, umin, 1 - vmax};
        *out++ = FlareVertex{centre + Vector3f(-s, c, 0), color, umax, 1 - vmax};
    }
    vbo.ReleaseChunk(uint32_t(m_Elements.size()) * 4, 0);
    vbo.DrawChunk(channels);
}

// ----- the sources -----

void LensFlare::RegisterClass() { RegisterObjectClass<LensFlare>(kConcreteClass); }

void LensFlare::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedHandler, 0);
}

LensFlare::LensFlare(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// Covers a component destroyed while it still holds a slot; RemoveFromManager sets the handle to
// -1, so the slot is not given back twice.
LensFlare::~LensFlare()
{
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
}

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(LensFlare)

void LensFlare::Reset()
{
    Super::Reset();
    m_Flare = PPtr<Flare>();
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    // Bits 1 and 2 are set, so layers 1 and 2 do not block the flare.
    m_IgnoreLayers = 6;
    m_Directional = false;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without a slot there is nothing to refresh: AddToManager pushes the values once one is
    // taken.
    if ((mode & 1) == 0 && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::AddToManager()
{
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
    m_Handle = -1;
}

// Copies all settings into the slot, so a changed field has no effect on drawing until this runs.
// It does nothing without a slot or a transform.
void LensFlare::UpdateFlare()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
    if (m_Handle == -1 || transform == nullptr)
        return;
    // A directional source stores its forward direction where others store a position; UpdateFades
    // and RenderFlares tell the two apart by the directional flag.
    const Vector3f position = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    // The asset goes over as an instance ID and is looked up again at draw time, so the slot holds
    // no pointer to it.
    GetFlareManager().UpdateFlare(m_Handle, m_Flare.GetInstanceID(), position, m_Directional, m_Brightness, m_Color,
                                  m_FadeSpeed, 1u << gameObject->GetLayer(), m_IgnoreLayers);
}

void FlareLayer::RegisterClass() { RegisterObjectClass<FlareLayer>(kConcreteClass); }

FlareLayer::~FlareLayer() = default;

// Without a camera on the same game object nothing is registered, and RenderFlares draws no flares
// for it.
void FlareLayer::AddToManager()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (Camera* camera = gameObject != nullptr ? ObjectCast<Camera>(gameObject->FindComponentExactClassID(ClassID(Camera))) : nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (Camera* camera = gameObject != nullptr ? ObjectCast<Camera>(gameObject->FindComponentExactClassID(ClassID(Camera))) : nullptr)
        GetFlareManager().RemoveCamera(*camera);
}

// ----- the manager -----

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}

// Returns the first unused slot, or appends one. Either way every camera's fade for the slot
// starts at 0, so a new source does not inherit the visibility of the one that held the slot
// before.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i].used = true;
            for (auto& fades : m_Fades)
                fades.second[i] = 0.0f;
            return int(i);
        }
    FlareEntry entry{};
    entry.flare = 0;
    // With all bits set in both masks the layer test in UpdateFades skips the slot, so a new one
    // stays dark until UpdateFlare fills in real layers.
    entry.layers = entry.ignoreLayers = 0xFFFFFFFFu;
    entry.brightness = 0.0f;
    entry.fadeSpeed = 3.0f;
    entry.directional = false;
    entry.used = true;
    m_Entries.push_back(entry);
    // Each fade list grows together with m_Entries, since both are read with the same index.
    for (auto& fades : m_Fades)
        fades.second.push_back(0.0f);
    return int(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int index, int32_t flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, float fadeSpeed, uint32_t layers, uint32_t ignoreLayers)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[size_t(index)];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layers = layers;
    entry.ignoreLayers = ignoreLayers;
}

// Marks the slot as free without erasing it; erasing would shift the handles that other sources
// hold.
void FlareManager::DeleteFlare(int index)
{
    if (index >= 0 && size_t(index) < m_Entries.size())
        m_Entries[size_t(index)].used = false;
}

// Starts all fades at 0, also when the camera was known already. The map is keyed by the camera's
// address, so the camera has to be removed before it is destroyed.
void FlareManager::AddCamera(Camera& camera) { m_Fades[&camera].assign(m_Entries.size(), 0.0f); }

void FlareManager::RemoveCamera(Camera& camera) { m_Fades.erase(&camera); }

// Returns null for a camera that was not added. The list has one value per slot, unused slots
// included, and the pointer is good only until the camera is removed.
const std::vector<float>* FlareManager::GetFades(const Camera& camera) const
{
    auto found = m_Fades.find(&camera);
    return found != m_Fades.end() ? &found->second : nullptr;
}

// Moves each fade one step towards 1 if the source is in view and unblocked, otherwise towards 0.
// Each call counts as one frame's time for that camera.
void FlareManager::UpdateFades(Camera& camera)
{
    auto found = m_Fades.find(&camera);
    if (found == m_Fades.end() || m_Entries.empty())
        return;
    std::vector<float>& fades = found->second;
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const Vector3f origin = camera.GetPosition();
    IRaycast& raycast = GetIRaycast();
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        // Passed over, the slot keeps the fade it has.
        if (!entry.used || (entry.layers & entry.ignoreLayers) != 0)
            continue;
        // Fading out takes twice as long as fading in. Speed 3 at 0.02 s gives steps of 0.06 up
        // and 0.03 down, so 17 steps to appear and 34 to vanish.
        const float up = entry.fadeSpeed * dt, down = up * 0.5f;
        float target = 0.0f;
        Vector3f direction;
        float distance;
        if (entry.directional)
        {
            const Vector3f p = camera.WorldToViewportPoint(origin + entry.position);
            if (p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f)
                target = 1.0f;
            // The stored direction points away from the source, so the ray runs against it, over a
            // fixed length since such a source has no position.
            direction = -entry.position;
            distance = 10000.0f;
        }
        else
        {
            const Vector3f p = camera.WorldToViewportPoint(entry.position);
            if (p.z < camera.GetFar() && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f)
                target = 1.0f;
            // The ray ends at the source itself, so objects behind the source do not block it.
            direction = entry.position - origin;
            distance = Magnitude(direction);
        }
        if (target > 0.0f)
        {
            const float length = Magnitude(direction);
            // A source exactly at the camera has no ray direction; the test is left out and the
            // viewport result stands.
            if (length > 0.0f)
            {
                direction = direction / length;
                const float from[3] = {origin.x, origin.y, origin.z};
                const float along[3] = {direction.x, direction.y, direction.z};
                RaycastResult3D hit;
                // The inverted mask lets every layer except the ignored ones block the flare.
                if (raycast.Raycast(from, along, distance, int32_t(~entry.ignoreLayers), hit))
                    target = 0.0f;
            }
        }
        float& f = fades[i];
        // The step is clamped at 0 and 1, so a long frame cannot overshoot the range.
        if (target > f)
            f = std::min(f + up, 1.0f);
        else if (target < f)
            f = std::max(f - down, 0.0f);
    }
}

// Draws the flares of the current camera. It returns early without a shader, a camera, a graphics
// device or a fade list for that camera, the last being the case when no layer component added it.
void FlareManager::RenderFlares()
{
    Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (shader == nullptr || camera == nullptr || !HasGfxDevice())
        return;
    UpdateFades(*camera);
    auto found = m_Fades.find(camera);
    if (found == m_Fades.end())
        return;
    const std::vector<float>& fades = found->second;

    GfxDevice& device = GetGfxDevice();
    float savedView[16], savedWorld[16];
    // Copied by value, so the old matrices survive the identity writes below and can be put back
    // at the end. A return added between the two would leave the device on identity matrices.
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    std::memcpy(savedWorld, device.GetWorldMatrix(), sizeof(savedWorld));
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.GetPtr());
    // The quads are built in view space.
    device.SetWorldMatrix(identity.GetPtr());
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const int subShader = shader->GetActiveSubShaderIndex();
    Texture* bound = nullptr;
    const ChannelBindings* channels = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used || !(fades[i] > 0.0f))
            continue;
        // Looked up on each draw; an asset that no longer exists gives null and its slot is
        // skipped.
        Flare* flare = PPtr<Flare>(entry.flare);
        if (flare == nullptr)
            continue;
        // For a directional source the point lies against its direction, at twice the near
        // distance, so that it clears the near plane. Other sources are simply moved into view
        // space.
        const Vector3f p = entry.directional ? -view.MultiplyVector3(entry.position * (2.0f * camera->GetNear()))
                                             : view.MultiplyPoint3(entry.position);
        Texture* texture = flare->m_FlareTexture;
        if (texture == nullptr)
            continue;
        // The pass is set up again only when the texture changes, so consecutive slots with the
        // same texture share one setup. The global texture is assigned before the pass is set.
        if (texture != bound)
        {
            SetTextureGlobalProperty(texture, FlareTextureID());
            channels = material->SetPassWithShader(0, shader, subShader);
            bound = texture;
        }
        // Fade and brightness meet here: a fade of 0.5 with brightness 2 draws at intensity 1.
        if (channels != nullptr)
            flare->Draw(p, fades[i] * entry.brightness, entry, *channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
