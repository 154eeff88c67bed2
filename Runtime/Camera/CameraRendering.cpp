/*
 * Draws one camera from an already culled record. Render sets the frame up: it makes the depth
 * textures, lets SetupRender choose and bind the target and publish matrices and shader globals,
 * then has DoRender call the installed render loop, and finishes with flares, image filters and
 * the overlay. Clear and RenderSkybox work on the same camera state. The methods share
 * m_CurrentTargetTexture, which SetupRender chooses and Clear reads to size its rectangle, so a
 * clear must follow the set-up. Temporary textures are released at the end of Render, after the
 * overlay.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Camera/Camera.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
// Filled by the setters further down. Get returns a reference, and the callers here use it with no
// null test.
DoorSlot<ICameraRenderLoop> gRenderLoop;
DoorSlot<ICameraSkybox> gSkybox;

// The device clear mask of each clear-flags value (1 skybox .. 4 nothing).
uint32_t ClearMask(int clearFlags)
{
    switch (clearFlags)
    {
        // Leaves out bit 0, the colour bit that ClearArea isolates for colorOnly, so the picture
        // already in the target survives.
        case Camera::kDepthOnly: return 6;
        case Camera::kDontClear: return 0;
        // Skybox cameras land here along with solid colour ones, so colour is cleared for them
        // too.
        default: return 7;
    }
}

// Looks the name up in the builtin table and writes the value by index. A name the table does not
// know is dropped silently, so a misspelt one shows up only as a stale value in shaders.
void SetBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (IsBuiltinVectorParam(name, &index))
        device.GetBuiltinParamValues().SetVector(index, x, y, z, w);
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (IsBuiltinMatrixParam(name, &index))
        device.GetBuiltinParamValues().SetMatrix(index, m.GetPtr());
}

} // namespace

// Splits the combined matrix into six world-space planes and publishes them as numbered vectors,
// normal in xyz and distance in w. The matrix must be projection times view, as SetupShaderGlobals
// builds it.
void SetupCameraWorldClipPlanes(const Matrix4x4f& viewProjection)
{
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < 6; ++i)
    {
        // The longest name is 28 characters plus the terminator, so it fits; a longer prefix must
        // be checked against this size, because snprintf would cut it and the lookup would then
        // miss.
        char name[40];
        std::snprintf(name, sizeof(name), "zanth_CameraWorldClipPlanes%d", i);
        SetBuiltinVector(device, name, planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
    }
}

namespace
{
// The message carries empty data, and a camera without a game object sends nothing.
void SendToGameObject(Camera& camera, const MessageIdentifier& message)
{
    if (GameObject* gameObject = camera.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(message, data);
    }
}
} // namespace

ICameraRenderLoop& GetICameraRenderLoop() { return gRenderLoop.Get(); }
void SetICameraRenderLoop(ICameraRenderLoop* loop) { gRenderLoop.Set(loop); }
ICameraSkybox& GetICameraSkybox() { return gSkybox.Get(); }
void SetICameraSkybox(ICameraSkybox* skybox) { gSkybox.Set(skybox); }

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kSkybox)
        return;
    gSkybox.Get().DrawSky(*this);
}

void Camera::Render(CameraCullRecord& record, int flags)
{
    // Culling has to have filled the record beforehand; otherwise the call ends here with no
    // camera state changed.
    if (!IsValidToRender() || !record.isCulled)
        return;
    // Message handlers and render callbacks run while the camera draws and may call back into
    // Render. A nested call would overwrite the targets and textures in use, so it is refused. No
    // return lies between setting the flag and resetting it below.
    if (m_IsRendering)
    {
        LogMessage("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                   "(Camear.CopyFrom) if you wish to do this.",
                   0, __FILE__, __LINE__, kLogModeScriptWarning, GetInstanceID());
        return;
    }
    m_IsRendering = true;
    Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Distance moved times inverse frame time: 0.5 units at an inverse of 50 gives 25 units per
    // second. Without a time manager the velocity is zero.
    m_Velocity = (position - m_LastPosition) * (time ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(this);

    // Comes before SetupRender because drawing a depth texture binds its own target and runs
    // SetupRender itself; the main set-up must have the last word.
    UpdateDepthTextures(record);
    SetupRender(flags | kRenderFlagPrepareImageFilters);
    DoRender(record, nullptr, flags);
    // A disabled camera gets flares and image filters only when the caller passes the explicit
    // replacement flag. Flares are also skipped whenever a replacement shader is in use.
    if ((flags & kRenderFlagExplicitShaderReplace) || GetEnabled())
    {
        if (record.replacement.replacementShader == nullptr)
            RenderPostSceneLayers();
        RenderImageFilters(*m_RenderLoop, GetTargetTexture(), false);
    }
    // The filters have run, so the overlay is pointed at the camera's own target rather than at an
    // intermediate texture.
    m_CurrentTargetTexture = GetTargetTexture();
    if (((flags & kRenderFlagExplicitShaderReplace) || GetEnabled()) && !(flags & kRenderFlagDontSendMessages))
        GetICameraOverlay().RenderOverlay(*this);

    m_RenderLoop->imageFilters.ReleaseTextures();
    m_RenderLoop->ReleaseTempBuffers();
    ReleaseDepthTextures();
    Pass::ReleaseGrabTextures();
    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    if (!(flags & kRenderFlagKeepIntermediateRenderers))
        GetIntermediateRenderers().Clear(0);
    manager.CameraRenderEnded(*this);
}

namespace
{
// The keyword is created on the first call and cached, so later frames skip the lookup by name.
int SoftParticlesKeyword()
{
    static const int keyword = ShaderKeywords::Create("SOFTPARTICLES_ON");
    return keyword;
}
} // namespace

void Camera::RenderPostSceneLayers()
{
    GameObject* gameObject = GetGameObjectPtr();
    // The unchecked cast relies on the lookup matching the exact class.
    Behaviour* layer = gameObject != nullptr ? static_cast<Behaviour*>(gameObject->FindComponentExactClassID(ClassID(FlareLayer))) : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        GetFlareManager().RenderFlares();
}

void Camera::UpdateDepthTextures(CameraCullRecord& record)
{
    ShaderKeywordMask& keywords = GetGlobalShaderKeywordMask();
    // The mask is global, so the keyword may still be on from another camera; it starts off and is
    // enabled again only on the paths below.
    keywords.Disable(SoftParticlesKeyword());
    const bool soft = GetCurrentQualitySetting().softParticles;
    const bool deferred = GetRenderingPath() == kRenderPathPrePass;
    if (soft && deferred)
        keywords.Enable(SoftParticlesKeyword());
    // A deferred camera's loop makes the depth-normals texture, and the depth texture where the device
    // can read its depth back; the camera draws only what the loop does not.
    int mode = m_DepthTextureMode & 3;
    // Bit 1 asks for depth, bit 2 for depth-normals. For a deferred camera, mode 3 becomes 0 with
    // native depth textures and 1 without; there even mode 0 becomes 1, so depth is drawn although
    // nobody asked for it.
    if (deferred)
        mode = (gGraphicsCaps.hasNativeDepthTexture ? mode & ~1 : mode | 1) & ~2;
    if (mode == 0 || !HasGfxDevice())
        return;
    if (gGraphicsCaps.shaderCaps < 20 || !gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    // Forward cameras get soft particles only if they asked for a depth texture and the device
    // passed the checks above.
    if ((mode & 1) && soft)
        keywords.Enable(SoftParticlesKeyword());
    if (!IsValidToRender())
        return;
    if (mode & 1)
        RenderDepthTexture(record, m_DepthTexture, kRTFormatDepth, "Hidden/Camera-DepthTexture",
                           ColorRGBAf(1, 1, 1, 1), "_CameraDepthTexture");
    if (mode & 2)
        RenderDepthTexture(record, m_DepthNormalsTexture, kRTFormatARGB32, "Hidden/Camera-DepthNormalTexture",
                           ColorRGBAf(0.5f, 0.5f, 1, 1), "_CameraDepthNormalsTexture");
    // The camera's own target is made active again by the set-up that follows.
}

// Draws the visible nodes with a replacement shader into a temporary buffer and publishes it under
// a global property. The slot is a reference to the camera's member, so the buffer stays held
// until ReleaseDepthTextures. A missing or unsupported shader returns before the slot is touched.
void Camera::RenderDepthTexture(CameraCullRecord& record, RenderTexture*& slot, int format, const char* shaderName,
                                const ColorRGBAf& clearColor, const char* property)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(EngineString(shaderName)) : nullptr;
    if (shader == nullptr || !shader->IsSupported())
        return;
    if (slot != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(slot);
    slot = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormat16, format);
    if (slot == nullptr)
        return;
    slot->SetFilterMode(0);
    RenderTexture::SetActive(slot);
    GfxDevice& device = GetGfxDevice();
    const float color[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    // Flags of 0 skip the block that binds a render target; this call is here for the camera's
    // matrices and shader globals.
    SetupRender(0);
    RenderSceneShaderReplacement(record.visibleNodes.data(), record.visibleNodes.size(), shader, "RenderType");
    device.SetNormalizationBackface(0, false);
    FastPropertyName name;
    SetTextureGlobalProperty(slot, name.Init(property));
}

// Slots are nulled even when the buffer manager is gone, so a second call finds nothing to
// release.
void Camera::ReleaseDepthTextures()
{
    for (RenderTexture** slot : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (*slot != nullptr && HasRenderBufferManager())
            GetRenderBufferManager().ReleaseTempBuffer(*slot);
        *slot = nullptr;
    }
}

namespace
{
DoorSlot<ICameraOverlay> gOverlay;
} // namespace

ICameraOverlay& GetICameraOverlay() { return gOverlay.Get(); }
void SetICameraOverlay(ICameraOverlay* overlay) { gOverlay.Set(overlay); }

void Camera::DoRender(CameraCullRecord& record, CameraRenderFunction* customRender, int flags)
{
    if (!IsValidToRender())
        return;
    if (!(flags & kRenderFlagDontSendMessages))
        SendToGameObject(*this, kOnPreRender);
    // A custom function replaces the installed loop but still runs between the two messages.
    if (customRender != nullptr)
        customRender(*this, record);
    else
        gRenderLoop.Get().Render(*this, record);
    if (!(flags & kRenderFlagDontSendMessages))
        SendToGameObject(*this, kOnPostRender);
    GetGfxDevice().SetNormalizationBackface(0, false);
}

bool Camera::GetUsingHDR() const
{
    if (!m_HDR || !HasGfxDevice())
        return false;
    const int format = int(GetGfxDevice().GetDefaultHDRRTFormat());
    // The range test must come first, since it guards the array index against a format outside the
    // table.
    const bool supported = format >= 0 && format < kCapsRenderTextureFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format];
    // Multisampling rules out HDR except in deferred: antiAliasing 4 gives false for a forward
    // camera and true for a deferred one.
    return supported && (GetCurrentQualitySetting().antiAliasing == 0 || GetRenderingPath() == kRenderPathPrePass);
}

bool Camera::NeedsImageEffectTexture() const
{
    if (GetRenderingPath() == kRenderPathPrePass)
        return true;
    // Tested after the deferred case, so it affects the other paths only: with multisampling on,
    // even a camera with image filters reports that it needs no texture.
    if (GetTextureCaps().hasMultisample && GetCurrentQualitySetting().antiAliasing > 1)
        return false;
    return m_RenderLoop != nullptr && m_RenderLoop->imageFilters.HasImageFilters();
}

bool Camera::DrawsToBackBufferDirectly(bool needsTexture) const
{
    if (needsTexture || GetTargetTexture() != nullptr)
        return false;
    RenderSurfaceBase* color = m_TargetColorBuffers[0];
    if (color != nullptr && HasGfxDevice() && color != GetGfxDevice().GetBackBufferColorSurface())
        return false;
    const bool multisampled = GetTextureCaps().hasMultisample && GetCurrentQualitySetting().antiAliasing >= 2;
    // False does not force a texture. SetupRender then asks the filters for one and falls back to
    // the target, which may be null and so mean the screen.
    return multisampled || (m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor);
}

void Camera::SetupRender(int flags)
{
    RenderManager& manager = GetRenderManager();
    RenderTexture* target = GetTargetTexture();
    m_CurrentTargetTexture = target;
    manager.SetCurrentViewport(RectfToRectInt(GetCameraRect(false)));
    // In batch mode no target is made or set up.
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    ImageFilters& filters = m_RenderLoop->imageFilters;
    const bool needsTexture = NeedsImageEffectTexture();
    if (flags & kRenderFlagPrepareImageFilters)
    {
        // The target's own sample count is used only outside deferred: a target with 4 samples
        // gives 4 in forward and 1 in deferred.
        int samples = 1;
        if (target != nullptr && GetTextureCaps().hasMultisample && GetRenderingPath() != kRenderPathPrePass)
            samples = target->GetAntiAliasing();
        filters.Prepare(needsTexture, GetUsingHDR(), samples);
    }
    m_CurrentTargetTexture = nullptr;
    RenderTexture* filterTexture = nullptr;
    if (!DrawsToBackBufferDirectly(needsTexture))
    {
        filterTexture = (flags & kRenderFlagSecondaryImageTexture) ? filters.GetSecondTexture() : filters.GetFirstTexture();
        // What the camera does not clear must survive in the texture it draws into instead.
        RenderTexture* first = filters.GetFirstTexture();
        if (first != nullptr && (m_ClearFlags == kDepthOnly || m_ClearFlags == kDontClear))
        {
            // A texture target is copied on any such set-up, the screen only on the preparing one.
            if (target != nullptr)
                BlitCopy(target, first);
            else if (flags & kRenderFlagPrepareImageFilters)
                GrabScreenInto(*first);
        }
        m_CurrentTargetTexture = filterTexture != nullptr ? filterTexture : target;
    }
    if (flags & kRenderFlagSetRenderTarget)
    {
        m_CurrentTargetTexture = RenderTexture::CreateIfNeeded(m_CurrentTargetTexture);
        // Without a texture, buffers of their own (a display's) other than the back buffer are drawn into.
        RenderSurfaceBase* color = m_TargetColorBuffers[0];
        const bool ownBuffers = m_CurrentTargetTexture == nullptr && color != nullptr &&
                                color != device.GetBackBufferColorSurface() && m_TargetBuffersOriginatingTextures[0] == nullptr;
        if (ownBuffers)
            device.SetRenderTargets(m_TargetColorBufferCount, m_TargetColorBuffers, m_TargetDepthBuffer, 0, -1);
        else
            RenderTexture::SetActive(m_CurrentTargetTexture);
        if (m_TargetDisplay == 0)
        {
            // Three cases: the back buffer takes the manager's viewport, an intermediate texture
            // is filled entirely, and the camera's own target or buffers take its rectangle. A
            // half-screen camera drawing into a 512 by 256 filter texture thus gets 0, 0, 512,
            // 256.
            RectInt viewport = m_CurrentTargetTexture == nullptr && !ownBuffers ? manager.GetCurrentViewport()
                               : m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != target
                                   ? RectInt{0, 0, m_CurrentTargetTexture->GetWidth(), m_CurrentTargetTexture->GetHeight()}
                                   : RectfToRectInt(GetCameraRect(true));
            FlipScreenRectIfNeeded(viewport);
            device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        }
    }
    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetupShaderGlobals();
}

// The screen is copied once, before the camera draws: the texture then holds its picture until the end.
void Camera::GrabScreenInto(RenderTexture& texture)
{
    RenderSurfaceBase* color = m_TargetColorBuffers[0];
    GfxDevice& device = GetGfxDevice();
    if (color != nullptr && color != device.GetBackBufferColorSurface())
        return;
    // The camera's picture fills the whole texture: only a camera over the whole screen maps it pixel for pixel.
    RectInt pixels = RectfToRectInt(GetCameraRect(false));
    // A camera over the right half of a 1920-wide screen starts at x 960 and stops here, with the
    // texture left as it was. The active target has not been changed yet, so there is nothing to
    // restore.
    if (pixels.x != 0 || pixels.y != 0 || pixels.width != texture.GetWidth() || pixels.height != texture.GetHeight())
        return;
    RenderTexture* active = RenderTexture::GetActive();
    RenderTexture::SetActive(nullptr);
    FlipScreenRectIfNeeded(pixels);
    RenderTexture::GrabPixels(&texture, pixels.x, pixels.y, pixels.width, pixels.height);
    // The screen's depth stays on the screen: the texture's is left from another use, so it starts empty.
    if (m_ClearFlags == kDontClear)
    {
        RenderTexture::SetActive(&texture);
        const float none[4] = {0, 0, 0, 0};
        // A leftover scissor rectangle would limit the clear to part of the texture.
        device.DisableScissor();
        device.Clear(kGfxClearDepth | kGfxClearStencil, none, 1.0f, 0);
    }
    RenderTexture::SetActive(active);
}

void Camera::SetupShaderGlobals()
{
    GfxDevice& device = GetGfxDevice();
    Vector3f position = GetPosition();
    SetBuiltinVector(device, "_WorldSpaceCameraPos", position.x, position.y, position.z, 0);
    if (GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransformComponent())
        {
            SetBuiltinMatrix(device, "_WorldToCamera", transform->GetWorldToLocalMatrixNoScale());
            SetBuiltinMatrix(device, "_CameraToWorld", transform->GetLocalToWorldMatrixNoScale());
        }
    Matrix4x4f viewProjection;
    // Projection first, then view multiplied on the right, so that a world position goes through
    // the view before the projection.
    viewProjection = GetProjectionMatrix();
    viewProjection *= GetWorldToCameraMatrix();
    SetupCameraWorldClipPlanes(viewProjection);
    TimeManager* time = GetTimeManagerPtr();
    float t = time ? float(time->GetCurTime()) : 0.0f;
    SetBuiltinVector(device, "_Time", t / 20, t, 2 * t, 3 * t);
    SetBuiltinVector(device, "_SinTime", std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t));
    SetBuiltinVector(device, "_CosTime", std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t));
    const float pi = float(M_PI);
    // Wrapping at pi keeps the values small however long the program runs: t = 4 gives about
    // 0.858, 1.717, 2.575 and 0.292.
    SetBuiltinVector(device, "_PiTime", std::fmod(t, pi), std::fmod(2 * t, pi), std::fmod(3 * t, pi), std::fmod(4 * t, pi));
    // The lower bound keeps the reciprocals finite: they stay between 5 and 200, even when paused
    // or without a time manager.
    float dt = std::clamp(time ? time->GetDeltaTime() : 0.0f, 0.005f, 0.2f);
    float sdt = std::clamp(time ? time->GetSmoothDeltaTime() : 0.0f, 0.005f, 0.2f);
    SetBuiltinVector(device, "zanth_DeltaTime", dt, 1 / dt, sdt, 1 / sdt);
    float n = GetProjectionNear(), f = GetProjectionFar();
    SetBuiltinVector(device, "_ProjectionParams", device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, 1 / f);
    Rectf r = GetCameraRect(true);
    SetBuiltinVector(device, "_ScreenParams", r.width, r.height, 1 + 1 / r.width, 1 + 1 / r.height);
    // Factors for turning depth d into distance, with 0 at the near plane and 1 at the far one.
    // For n = 1 and f = 100 they are -99, 100, -0.99 and 1: 1 / (-0.99d + 1) runs from 1 to 100,
    // and 1 / (-99d + 100) is the same as a fraction of f.
    SetBuiltinVector(device, "_ZBufferParams", 1 - f / n, f / n, (1 - f / n) / f, (f / n) / f);
    // 0.214041 is the gamma value 0.5 converted to linear, so mid-grey looks the same in both
    // colour spaces.
    float grey = GetActiveColorSpace() == 1 ? 0.214041f : 0.5f;
    SetBuiltinVector(device, "zanth_ColorSpaceGrey", grey, grey, grey, 0.5f);
}

void Camera::Clear(bool colorOnly)
{
    // An intermediate texture belongs wholly to this camera and is cleared edge to edge; otherwise
    // only the camera's rectangle is.
    Rectf rect = m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture()
                     ? Rectf(0, 0, float(m_CurrentTargetTexture->GetWidth()), float(m_CurrentTargetTexture->GetHeight()))
                     : GetCameraRect(false);
    RectInt pixels = RectfToRectInt(rect);
    FlipScreenRectIfNeeded(pixels);
    ClearArea(pixels, colorOnly);
}

void Camera::ClearArea(const RectInt& pixels, bool colorOnly)
{
    uint32_t mask = ClearMask(int(m_ClearFlags));
    // For a depth-only camera 6 & 1 is 0, so a colour-only clear does nothing.
    if (colorOnly)
        mask &= 1;
    if (mask == 0 || !HasGfxDevice())
        return;
    ColorRGBAf color = m_BackGroundColor;
    if (GetActiveColorSpace() == 1)
        color = GammaToLinearColor(color);
    GfxDevice& device = GetGfxDevice();
    // The scissor confines the clear to the area, so a camera covering half the target leaves the
    // other half alone. It is switched off afterwards so that later drawing is not cut.
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    ClearCameraTarget(mask, color, 1.0f, 0);
    device.DisableScissor();
}
