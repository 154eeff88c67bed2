/*
 * Keeps a light's settings and turns them into what rendering consumes: shader values, a keyword,
 * vertex light data, a halo and a flare. Loaded fields are clamped by CheckConsistency, then
 * Precalc derives the texture, mode, keyword, final colour and cone terms on which the pass setup
 * builds, so a changed field shows only after Precalc has run again. The world matrix and position
 * are cached by RefreshTransform, and the vertex data has its own valid flag. Lights added to the
 * manager are linked into one ring of list nodes embedded in the lights themselves.
 */
#include "Runtime/Lighting/Light.h"

#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/Lighting/LightDecorations.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Lighting/LightingShaderParams.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Null until CreateLightManager or the first GetLightManager call, and null again after
// DestroyLightManager, so a new one can be created later.
LightManager* gLightManager = nullptr;

constexpr int kCubemapClassID = 89;

// Registered under Light's own class id, which is what makes the unchecked downcast of the
// receiver valid.
void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Light*>(receiver)->TransformChanged();
}

// The padding field serves as the w of the position: 1 for a point, 0 for a direction, as
// GetVertexLightData fills it.
void ResetVertexLightData(VertexLightData& data)
{
    data = VertexLightData();
    data.position[0] = data.position[1] = data.position[2] = 0.0f;
    data.padding = 1.0f;
    data.spotDirection[0] = 0.0f;
    data.spotDirection[1] = 0.0f;
    data.spotDirection[2] = 1.0f;
    data.spotDirection[3] = 1.0f;
    data.color[0] = data.color[1] = data.color[2] = 0.0f;
    data.color[3] = 1.0f;
    data.range = data.quadAtten = data.spotAngle = 0.0f;
    data.type = kDirectionalLight;
}

void LogLightError(const char* text, const Object* context)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

// The rounding of float rectangles to pixels the camera road shares.
int FloorHalf(float v)
{
    // Adds a half and takes the floor. The int cast truncates towards zero, so negative sums are
    // first lowered by almost 1: 2.6 becomes 3.1 and gives 3, while -1.2 becomes -0.7, then about
    // -1.7, and gives -1.
    v += 0.5f;
    return v >= 0.0f ? int(v) : int(v - 0.99999994f);
}
// Negative values are caught first because converting a float of -1 or less to an unsigned type is
// undefined.
int UnsignedTrunc(float v) { return v < 0.0f ? 0 : int(uint32_t(v)); }
} // namespace

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", 2048);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

// ----- Light -----

void Light::RegisterClass() { RegisterObjectClass<Light>(kConcreteClass); }

// Without this handler a moved light would keep its old cached matrix and position.
void Light::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, 0);
}

Light::Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_ListNode(this)
{
    m_WorldToLocalMatrix.SetIdentity();
    ResetVertexLightData(m_VertexLightData);
}

// Unlinks the node so that the manager's ring never points into a destroyed light.
Light::~Light() { m_ListNode.RemoveFromList(); }

// The order of these calls is the layout of the binary form; swapping two fields changes how
// stored data is read.
template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 2048);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 2048);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 2048);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 8388608);
    // Pads after the flags so that the following fields start aligned. Reading and writing share
    // this step, so dropping it would shift everything behind it.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Light)

void Light::Reset()
{
    Super::Reset();
    m_Type = kPointLight;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_Cookie = PPtr<Texture>();
    m_DrawHalo = false;
    m_ActuallyLightmapped = false;
    m_Flare = PPtr<FlareAssetTag>();
    m_RenderMode = kLightRenderAuto;
    m_CullingMask = BitField(0xFFFFFFFFu);
    m_Lightmapping = kLightmappingAuto;
    // These two belong to the default angle of 30 degrees: cot 15° = 3.7320507 and 1 / cos 15° =
    // 1.0352762. Change them together with m_SpotAngle above.
    m_CotanHalfSpotAngle = 3.7320507f;
    m_InvCosHalfSpotAngle = 1.0352762f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    // A point light takes only a cube map and the other types take anything but one, so a cookie
    // that no longer fits after a change of type is dropped.
    if (Texture* cookie = m_Cookie)
    {
        const bool isCube = cookie->GetClassID() == kCubemapClassID;
        if (m_Type == kPointLight ? !isCube : isCube)
            m_Cookie = PPtr<Texture>();
    }
    // The cookie is read again because the check above may just have cleared it.
    if (m_Type == kSpotLight)
        if (Texture* cookie = m_Cookie)
            if (cookie->GetWidth() != cookie->GetHeight())
            {
                LogLightError("Spotlight cookies must be square (width and height must be equal)", this);
                m_Cookie = PPtr<Texture>();
            }
    m_Range = std::max(m_Range, 0.0f);
    // Keeps the half angle between 0.5 and 89.5 degrees, where neither the sine nor the cosine
    // that Precalc divides by is 0.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 1) == 0 && GetEnabled() && IsActive())
        RefreshTransform();
    // The vertex data is only marked stale and is rebuilt by the next SetupVertexLight, whereas
    // the other derived values are recomputed at once, whatever the mode.
    m_VertexLightDataValid = false;
    Precalc();
}

// Does not run Precalc, so the flare is given the m_FinalColor of the last run.
void Light::AddToManager()
{
    RefreshTransform();
    GetLightManager().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

// Resets the handles to their "none" values, 0 for the halo and -1 for the flare, so a second call
// deletes nothing and adding the light again requests new ones.
void Light::RemoveFromManager()
{
    if (m_ListNode.IsInList())
        m_ListNode.RemoveFromList();
    if (m_HaloHandle != 0)
        GetILightDecorations().DeleteHalo(m_HaloHandle);
    if (m_FlareHandle != -1)
        GetILightDecorations().DeleteFlare(m_FlareHandle);
    m_HaloHandle = 0;
    m_FlareHandle = -1;
}

namespace
{
// Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v) { return v < 0.0f ? 0 : v > 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f); }
} // namespace

// Creates, updates or deletes the halo to match the current state, so it can be called after any
// change. When AddHalo returns 0 nothing is kept, and the next call tries again.
void Light::UpdateHalo()
{
    ILightDecorations& decorations = GetILightDecorations();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (m_DrawHalo && transform != nullptr && IsActive() && GetEnabled())
    {
        if (m_HaloHandle == 0 && (m_HaloHandle = decorations.AddHalo()) == 0)
            return;
        RenderSettings* settings = GetRenderSettingsPtr();
        const float strength = settings != nullptr ? settings->m_HaloStrength : 0.5f;
        // One factor scales all channels of the unconverted m_Color. For colour (1, 0.5, 0, 1),
        // intensity 1 and strength 0.5, k is 0.5 and the bytes are 128, 64, 0, 128.
        const float k = m_Color.a * m_Intensity * strength;
        const ColorRGBA32 color(ToByte(m_Color.r * k), ToByte(m_Color.g * k), ToByte(m_Color.b * k), ToByte(m_Color.a * k));
        decorations.UpdateHalo(m_HaloHandle, transform->GetPosition(), color, strength * m_Range,
                               1u << gameObject->GetLayer());
    }
    else if (m_HaloHandle != 0)
    {
        decorations.DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Follows the same create, update or delete pattern as UpdateHalo, but with -1 as the empty
// handle. It passes on m_FinalColor, so Precalc calls it after the colour is computed.
void Light::UpdateFlare()
{
    ILightDecorations& decorations = GetILightDecorations();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    const int32_t flare = m_Flare.GetInstanceID();
    if (transform != nullptr && decorations.IsFlare(flare) && IsActive() && GetEnabled())
    {
        if (m_FlareHandle == -1 && (m_FlareHandle = decorations.AddFlare()) == -1)
            return;
        const bool directional = m_Type == kDirectionalLight;
        // A directional light has no place, so the position argument carries its world forward
        // direction instead, and the flag passed beside it tells the two apart.
        const Vector3f position = directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
        RenderSettings* settings = GetRenderSettingsPtr();
        decorations.UpdateFlare(m_FlareHandle, flare, position, directional, settings != nullptr ? settings->m_FlareStrength : 1.0f,
                                m_FinalColor, settings != nullptr ? settings->m_FlareFadeSpeed : 3.0f,
                                1u << gameObject->GetLayer(), 6u);
    }
    else if (m_FlareHandle != -1)
    {
        decorations.DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

namespace
{
DoorSlot<ILightDecorations> gDecorations;
} // namespace

ILightDecorations& GetILightDecorations() { return gDecorations.Get(); }
void SetILightDecorations(ILightDecorations* decorations) { gDecorations.Set(decorations); }

// Precalc is run here to move the halo and flare along with the light. A light outside the manager
// skips that, as AddToManager will refresh its transform anyway.
void Light::TransformChanged()
{
    if (m_IsAddedToManager)
    {
        RefreshTransform();
        Precalc();
    }
    m_VertexLightDataValid = false;
}

// Without a Transform the former values stay. The matrix is taken without scale because
// GetLocalToWorldMatrix and GetWorldForward treat it as pure rotation and translation.
void Light::RefreshTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    m_WorldToLocalMatrix = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

// Places the light without a Transform component. A later RefreshTransform that finds one
// overwrites these values.
void Light::SetWorldTransform(const Vector3f& position, const Quaternionf& rotation)
{
    m_WorldToLocalMatrix.SetTRInverse(position, rotation);
    m_WorldPosition = position;
    m_VertexLightDataValid = false;
}

Matrix4x4f Light::GetLocalToWorldMatrix() const
{
    // The inverse of a rotation and translation: transposed rotation, rotated negated translation.
    Matrix4x4f m;
    m.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = m_WorldToLocalMatrix.Get(c, r);
    // The translation comes from the cached position rather than from the matrix, so both members
    // must be updated together, as RefreshTransform and SetWorldTransform do.
    m.Get(0, 3) = m_WorldPosition.x;
    m.Get(1, 3) = m_WorldPosition.y;
    m.Get(2, 3) = m_WorldPosition.z;
    return m;
}

Vector3f Light::GetWorldForward() const
{
    // The inverse of a rotation is its transpose, so the third row of world-to-local is the
    // light's z axis in world space.
    return Vector3f(m_WorldToLocalMatrix.Get(2, 0), m_WorldToLocalMatrix.Get(2, 1), m_WorldToLocalMatrix.Get(2, 2));
}

Texture* Light::GetLightTexture() const { return m_LightTexture; }

// Has to run again after a change of type, colour, intensity, cookie or spot angle. The
// decorations come last because the flare uses the final colour.
void Light::Precalc()
{
    Texture* cookie = m_Cookie;
    switch (m_Type)
    {
    case kSpotLight:
    {
        Texture* texture = cookie;
        // A spot light without a cookie falls back to the one in the render settings. If there are
        // no settings either, the texture stays null and SetPropsToShaders leaves the texture
        // property as it was.
        if (texture == nullptr)
            if (RenderSettings* settings = GetRenderSettingsPtr())
                texture = settings->GetSpotCookie();
        m_LightTexture = texture;
        m_LightTextureMode = kLightTextureSpot;
        m_LightKeyword = 0;
        break;
    }
    case kDirectionalLight:
        m_LightTexture = cookie;
        m_LightTextureMode = cookie != nullptr ? kLightTextureDirectionalCookie : kLightTextureDirectional;
        m_LightKeyword = cookie != nullptr ? 2 : 1;
        break;
    case kPointLight:
        m_LightTexture = cookie != nullptr ? cookie : static_cast<Texture*>(GetLightAttenuationTexture());
        m_LightTextureMode = kLightTexturePoint;
        m_LightKeyword = cookie != nullptr ? 4 : 3;
        break;
    default:
        break; // an area light keeps what it had
    }

    // Intensity is applied after the colour space conversion, so in a linear project it scales
    // linear values. Alpha is scaled too.
    m_FinalColor = ToActiveColorSpace(m_Color);
    m_FinalColor.r *= m_Intensity;
    m_FinalColor.g *= m_Intensity;
    m_FinalColor.b *= m_Intensity;
    m_FinalColor.a *= m_Intensity;

    // Half the spot angle in radians: 30 degrees gives 15 / 360 * 2 * pi = 0.2618.
    const float a = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    m_CotanHalfSpotAngle = std::cos(a) / std::sin(a);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(a);
    UpdateHalo();
    UpdateFlare();
}

// CheckConsistency lets a range of 0 through. It is turned down here for spot and point lights,
// whose attenuation divides by the squared range.
bool Light::IsValidToRender() const
{
    switch (m_Type)
    {
    case kSpotLight: return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    case kPointLight: return m_Range >= 1e-8f;
    default: return true;
    }
}

int Light::GetShadowResolution() const
{
    // -1 means the light sets no resolution of its own, so the current quality level decides, or 0
    // when there are no quality settings.
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

// Depends on m_LightTextureMode, so Precalc must have run. A directional light without a cookie
// has no matrix and leaves out untouched, so callers must not expect it to be filled in.
void Light::GetLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    const float invRange = m_Range != 0.0f ? 1.0f / m_Range : 0.0f;
    switch (m_LightTextureMode)
    {
    case kLightTextureSpot:
    {
        Matrix4x4f p;
        p.SetIdentity();
        // Makes w = 2 z tan(half angle) once the constant term below is cleared. A point on the
        // cone's edge has x = z tan(half angle), so x / w is 0.5 at any depth. The range scale
        // cancels in that division.
        p.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        p.Get(3, 3) = 0.0f;
        Matrix4x4f s;
        s.SetScale(Vector3f(invRange, invRange, invRange));
        out = p;
        out *= s;
        out *= worldToLight;
        break;
    }
    case kLightTexturePoint:
        // Makes the range the unit of length: with range 10, a point 5 units away ends up at
        // distance 0.5.
        out.SetScale(Vector3f(invRange, invRange, invRange));
        out *= worldToLight;
        break;
    case kLightTextureDirectionalCookie:
    {
        const float invSize = m_CookieSize != 0.0f ? 1.0f / m_CookieSize : 0.0f;
        Matrix4x4f c;
        // Flattens z, since a directional cookie does not change along the light's axis. With size
        // 10 a point on the axis maps to 0.5 and one 5 units to the side to 0.5 + 5 / 10 = 1, the
        // cookie's edge.
        c.SetScale(Vector3f(invSize, invSize, 0.0f));
        out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out *= c;
        out *= worldToLight;
        break;
    }
    default:
        break;
    }
}

// The w of the light position tells the two cases apart: 0 with a direction pointing towards the
// light, hence the negated forward, and 1 with a world position.
void Light::SetupForPass(float multiplier)
{
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    if (m_Type == kDirectionalLight)
    {
        const Vector3f forward = GetWorldForward();
        values.SetVector(LightingParams().worldSpaceLightPos0, -forward.x, -forward.y, -forward.z, 0.0f);
    }
    else
        values.SetVector(LightingParams().worldSpaceLightPos0, m_WorldPosition.x, m_WorldPosition.y,
                         m_WorldPosition.z, 1.0f);
    GetLightMatrix(m_WorldToLocalMatrix, values.GetMatrix(LightingParams().lightMatrix0));
    SetLightKeyword();
    SetPropsToShaders(multiplier);
}

void Light::SetPropsToShaders(float multiplier) const
{
    GetBuiltinParamValues().SetVector(LightingParams().lightColor0, m_FinalColor.r * multiplier,
                                                     m_FinalColor.g * multiplier, m_FinalColor.b * multiplier,
                                                     m_FinalColor.a * multiplier);
    if (Texture* texture = m_LightTexture)
        GetGlobalProperties().SetTexture(LightingParams().lightTexture0, texture);
}

void Light::SetLightKeyword() const
{
    ShaderKeywordMask& keywords = GetGlobalShaderKeywordMask();
    // Precalc picks keywords 0 to 4, of which one may be on at a time. The mask clears those five
    // bits and leaves the other keywords alone.
    keywords.words[0] &= ~0x1Fu;
    keywords.Enable(m_LightKeyword);
}

// Starts from the cached copy, so a type that sets no position or attenuation below, such as an
// area light, keeps the earlier values for them.
VertexLightData Light::GetVertexLightData() const
{
    VertexLightData data = m_VertexLightData;
    const Vector3f forward = GetWorldForward();
    auto setPosition = [&data](const Vector3f& p, float w) {
        data.position[0] = p.x;
        data.position[1] = p.y;
        data.position[2] = p.z;
        data.padding = w;
    };
    auto setDirection = [&data](float x, float y, float z, float w) {
        data.spotDirection[0] = x;
        data.spotDirection[1] = y;
        data.spotDirection[2] = z;
        data.spotDirection[3] = w;
    };
    switch (m_Type)
    {
    case kSpotLight:
        setPosition(m_WorldPosition, 1.0f);
        setDirection(forward.x, forward.y, forward.z, 0.0f);
        data.spotAngle = m_SpotAngle;
        data.quadAtten = QuadAttenuationFromRange(m_Range);
        break;
    case kDirectionalLight:
        // The position field holds the forward direction itself here, not negated as in
        // SetupForPass. The spot angle of -1 lies outside the 1 to 179 a real cone can have.
        setPosition(forward, 0.0f);
        setDirection(1.0f, 0.0f, 0.0f, 0.0f);
        data.spotAngle = -1.0f;
        data.quadAtten = 0.0f;
        break;
    case kPointLight:
        setPosition(m_WorldPosition, 1.0f);
        setDirection(1.0f, 0.0f, 0.0f, 0.0f);
        data.spotAngle = -1.0f;
        data.quadAtten = QuadAttenuationFromRange(m_Range);
        break;
    case kAreaLight:
        break;
    default:
        LogLightError("Unsupported light type", this);
        break;
    }
    data.type = m_Type;
    data.color[0] = m_FinalColor.r;
    data.color[1] = m_FinalColor.g;
    data.color[2] = m_FinalColor.b;
    data.color[3] = m_FinalColor.a;
    data.range = m_Range;
    return data;
}

void Light::SetupVertexLight(int index, float multiplier)
{
    if (!m_VertexLightDataValid)
    {
        m_VertexLightData = GetVertexLightData();
        m_VertexLightDataValid = true;
    }
    // Written on every call because the multiplier can differ between calls while the rest is
    // cached. It starts from m_FinalColor, so multipliers do not build up. Alpha is left unscaled.
    m_VertexLightData.color[0] = m_FinalColor.r * multiplier;
    m_VertexLightData.color[1] = m_FinalColor.g * multiplier;
    m_VertexLightData.color[2] = m_FinalColor.b * multiplier;
    GetGfxDevice().SetLight(index, m_VertexLightData);
}

// ----- the light manager -----

LightManager::LightManager() { m_Head.MakeHead(); }

// Lights may outlive the manager, so each node is unlinked first; otherwise a light's destructor
// would later write to the freed head.
LightManager::~LightManager()
{
    while (!m_Head.IsEmptyHead())
        m_Head.next->RemoveFromList();
    m_Head.previous = m_Head.next = nullptr;
}

// Adding at the end makes First and Next visit lights in the order they were added.
void LightManager::AddLight(Light& light) { light.GetListNode().InsertAtEnd(m_Head); }

void LightManager::RemoveLight(Light& light) { light.GetListNode().RemoveFromList(); }

// Counts by walking the ring, so the cost grows with the number of lights.
int LightManager::GetLightCount() const
{
    int count = 0;
    for (const ListNodeOf<Light>* node = m_Head.next; node != &m_Head; node = node->next)
        ++count;
    return count;
}

Light* LightManager::First() const { return m_Head.next != &m_Head ? m_Head.next->data : nullptr; }

// Returns null both at the end of the ring and for a light whose node has no successor. Removing a
// light unlinks its node, so a loop that removes lights has to fetch the next one beforehand.
Light* LightManager::Next(const Light& light) const
{
    const ListNodeOf<Light>* next = const_cast<Light&>(light).GetListNode().next;
    return next != nullptr && next != &m_Head ? next->data : nullptr;
}

LightManager* GetLightManagerPtr() { return gLightManager; }

LightManager& GetLightManager()
{
    // Lights may be enabled before the render settings class started (tests of single classes).
    if (gLightManager == nullptr)
        CreateLightManager();
    return *gLightManager;
}

void CreateLightManager()
{
    // An existing manager is kept, so calling this after a lazy creation does not lose lights
    // already added.
    if (gLightManager == nullptr)
        gLightManager = ZANTH_NEW(LightManager, kMemRenderer)();
}

void DestroyLightManager()
{
    ZANTH_DELETE(gLightManager, kMemRenderer);
    gLightManager = nullptr;
}

// ----- attenuation and scissor helpers -----

float QuadAttenuationFromRange(float range) { return 25.0f / (range * range); }

float GetAttenuationForSquaredDistance(const Light& light, float sqrDistance)
{
    // With range 10 the factor is 25 / 100 = 0.25, so at distance 10 the result is 1 / 26, about
    // 0.038. The curve does not reach 0 at the range; LightAttenuationNormalized does.
    return 1.0f / (1.0f + sqrDistance * QuadAttenuationFromRange(light.m_Range));
}

// x is the squared distance divided by the squared range, so the fade starts at 0.64, which is 80%
// of the range. At x = 0.82 the base value is 1 / 21.5 = 0.0465 and the fade factor 0.5, giving
// about 0.023.
float LightAttenuationNormalized(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64000005f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    // The float constants leave a hair below zero at x = 1; the curve ends at 0.
    return std::max(a * ((x - 0.64f) / -0.35999995f + 1.0f), 0.0f);
}

void SetLightScissorRect(const Rectf& rect, const int viewport[4], bool rectIsAbsolute, GfxDevice& device,
                         FlipScreenRectFunction flip)
{
    Rectf r(rect.x * float(viewport[2]), rect.y * float(viewport[3]), rect.width * float(viewport[2]),
            rect.height * float(viewport[3]));
    // An absolute rectangle is still scaled by the viewport size above; it only skips the
    // viewport's origin.
    if (!rectIsAbsolute)
    {
        r.x += float(viewport[0]);
        r.y += float(viewport[1]);
    }
    int pixels[4];
    pixels[0] = FloorHalf(r.x);
    pixels[1] = FloorHalf(r.y);
    // The width is the difference of the two rounded edges, so adjoining rectangles meet without
    // gap or overlap. For x = 10.4 and width 5.3 the edges are 10 and 16, giving 6, where rounding
    // the width alone would give 5.
    pixels[2] = UnsignedTrunc(r.x + r.width + 0.5f) - pixels[0];
    pixels[3] = UnsignedTrunc(r.y + r.height + 0.5f) - pixels[1];
    if (flip != nullptr)
        flip(device, pixels);
    device.SetScissorRect(pixels[0], pixels[1], pixels[2], pixels[3]);
}

// Only the value 1 counts as enabled. For anything else the scissor is switched off and savedRect
// is not read.
void RestoreScissorState(int wasEnabled, const int savedRect[4], GfxDevice& device)
{
    if (wasEnabled != 1)
        device.DisableScissor();
    else
        device.SetScissorRect(savedRect[0], savedRect[1], savedRect[2], savedRect[3]);
}
