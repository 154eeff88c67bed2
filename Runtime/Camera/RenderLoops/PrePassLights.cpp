// The deferred loop's lights: each light's volume or quad into the light buffer, its shadows and cookie.

#include "Runtime/Camera/RenderLoops/PrePassShared.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/HiddenMaterial.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/LightVolumeMeshes.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace prepass
{
namespace
{
Matrix4x4f ViewProjection(const DeferredState& s)
{
    Matrix4x4f m = s.savedProjection;
    m *= s.savedView;
    return m;
}

void ActivateLightBuffer(DeferredState& s)
{
    ActivateWithDepth(s.lightBuffer, s.depthSurface);
    GetGfxDevice().SetViewMatrix(s.savedView.GetPtr());
}

// The light buffer on first use: screen size, the device's high-range format for HDR cameras, cleared
// to no light (0 for HDR, white for the 2^-light encoding).
bool EnsureLightBuffer(DeferredState& s)
{
    if (s.lightBuffer != nullptr)
        return true;
    s.lightBuffer = TakeTexture(s.loop, -1, -1, kDepthFormatNone, s.hdr ? int(kRTFormatDefaultHDR) : int(kRTFormatARGB32));
    if (s.lightBuffer == nullptr)
        return false;
    ActivateLightBuffer(s);
    const float v = s.hdr ? 0.0f : 1.0f;
    ClearColor(v, v, v, v);
    return true;
}

// The light's volume in world space; false for lights drawn as a quad.
bool LightVolumeMatrix(const ActiveLight& active, bool asQuad, Mesh*& mesh, Matrix4x4f& world)
{
    const Light& light = *active.light;
    mesh = nullptr;
    if (asQuad)
        return false;
    Matrix4x4f scale;
    if (light.m_Type == kSpotLight)
    {
        mesh = VolumeMesh(LightVolumeMesh::Pyramid);
        const float side = light.m_Range / std::max(light.GetCotanHalfSpotAngle(), 1e-4f);
        scale.SetScale(Vector3f(side, side, light.m_Range));
        world = light.GetLocalToWorldMatrix();
        world *= scale;
    }
    else if (light.m_Type == kPointLight)
    {
        mesh = VolumeMesh(active.screenRect.height > 0.25f ? LightVolumeMesh::Icosphere : LightVolumeMesh::Icosahedron);
        world.SetTranslate(light.GetWorldPosition());
        scale.SetScale(Vector3f(light.m_Range, light.m_Range, light.m_Range));
        world *= scale;
    }
    return mesh != nullptr;
}

// Applies a pass of the material with the loop's depth, culling and stencil in place of the pass's own;
// colour writes off for the marking pass. Draws the volume (or the quad) after it.
void DrawLightPass(DeferredState& s, Material& material, const ActiveLight& active, bool asQuad, int pass,
                   CompareFunction depthTest, CullMode cull, const GfxStencilState& stencil, int reference, bool colorOff)
{
    GfxDevice& device = GetGfxDevice();
    Mesh* mesh = nullptr;
    Matrix4x4f world;
    const bool volume = LightVolumeMatrix(active, asQuad, mesh, world);
    const ChannelBindings* channels = material.SetPass(pass, 0);
    if (channels == nullptr)
        return;
    if (colorOff)
    {
        GfxBlendState blend;
        blend.renderTargetWriteMask = 0;
        device.SetBlendState(device.CreateBlendState(blend), 0.0f);
    }
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = depthTest;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    // A quad has no inside to cull from.
    raster.cullMode = volume ? cull : kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetStencilState(StencilState(stencil), reference);
    const DrawnScissor scissor(s.drawn);
    if (!volume)
    {
        const Light& light = *active.light;
        const Rectf rect = light.m_Type == kDirectionalLight || asQuad ? Rectf(0, 0, 1, 1) : active.screenRect;
        DrawViewportQuad(s.camera, rect, s.camera.GetProjectionNear() * 1.001f, s.camera.GetProjectionFar());
        return;
    }
    SetupObjectMatrix(world, 0);
    DrawMeshRaw(*channels, *mesh, 0);
}

// The shadow map of a directional light resolved into a screen-space shadow factor and blurred: each
// pixel's position from the camera's depth, looked up in the map. The blur reads round each pixel, so
// every pixel is collected.
RenderTexture* CollectBlurredShadows(DeferredState& s, RenderTexture* map, const Light& light, int shadowType)
{
    static PPtr<Material> slot;
    Material* collect = GetHiddenMaterial(slot, "Hidden/Internal-PrePassCollectShadows");
    if (collect == nullptr)
        return nullptr;
    RenderTexture* collected = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32);
    if (collected == nullptr || (!collected->IsCreated() && !collected->Create()))
    {
        if (collected != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(collected);
        return nullptr;
    }
    SampledPoint(collected);
    RenderTexture::SetActive(collected);
    ClearColor(1, 0, 1, 0);
    collect->SetTexture(Properties().shadowMapTexture, map);
    GfxDevice& device = GetGfxDevice();
    if (collect->SetPass(0, 0) != nullptr)
    {
        GfxDepthState depth;
        depth.depthWrite = false;
        depth.depthFunc = kFuncAlways;
        device.SetDepthState(device.CreateDepthState(depth));
        StencilOff();
        DrawViewportQuad(s.camera, Rectf(0, 0, 1, 1), s.camera.GetProjectionFar(), 100.0f);
    }
    SetShadowsKeywords(kDirectionalLight, shadowType, true, true);
    return BlurScreenSpaceShadows(collected, s.camera.GetProjectionFar(), light.m_Shadows.m_Softness,
                                  light.m_Shadows.m_SoftnessFade);
}

// The light's shadows for its passes: its map, or for a directional light's blurred shadow the map collected
// in screen space; null without shadows (the keywords then say so).
RenderTexture* RenderDeferredShadows(DeferredState& s, const ActiveLight& active)
{
    const Light& light = *active.light;
    const QualitySetting& quality = GetCurrentQualitySetting();
    s.shadowsAreMap = false;
    if (active.shadowedLight == nullptr || quality.shadows == 0 || s.receivers.IsEmpty() ||
        s.loop.shadowCullData == nullptr || !DeviceSupportsShadows())
    {
        SetNoShadowsKeywords();
        return nullptr;
    }
    const int shadowType = quality.shadows == 1 && light.m_Shadows.m_Type != 0 ? 1 : light.m_Shadows.m_Type;
    const bool soft = SoftShadowsAvailable();
    SetShadowsKeywords(light.m_Type, shadowType, false, soft);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(s.savedView.GetPtr());
    StencilOff();
    ShadowCullData cull = *s.loop.shadowCullData;
    ShadowCascadeInfo cascades;
    Matrix4x4f matrices[kMaxShadowCascades];
    RenderTexture* map = RenderShadowMap(cull, cascades, active, s.receivers, matrices);
    RenderTexture* shadows = map;
    if (map != nullptr)
    {
        SetupShadowReceiverParams(s.camera, light, map, matrices[0], false);
        SetBuiltinVector(Properties().lightShadowData, Vector4f(1.0f - light.m_Shadows.m_Strength, 0, 0, 0));
        const bool blurred = shadowType == 2 && soft;
        if (light.m_Type == kDirectionalLight)
            SetupCascadeShadowParams(matrices, cascades.splitDistances, cascades.splitSpheres);
        // A hard shadow is looked up in the map by the light's own pass, which reads the depth anyway: a
        // collected factor would cost a full-screen pass more. A blurred one is collected first.
        if (light.m_Type == kDirectionalLight && !blurred)
            s.shadowsAreMap = true;
        else if (light.m_Type == kDirectionalLight)
        {
            shadows = CollectBlurredShadows(s, map, light, shadowType);
            GetRenderBufferManager().ReleaseTempBuffer(map);
            if (shadows != nullptr)
                SetTextureGlobalProperty(shadows, Properties().shadowMapTexture);
            else
                SetNoShadowsKeywords();
        }
    }
    else
        SetNoShadowsKeywords();
    device.SetProjectionMatrix(s.savedProjection.GetPtr());
    ActivateLightBuffer(s);
    return shadows;
}

// World space into the light's cookie space: a point light's own space, a directional light's cookie
// scaled by the cookie's size, a spot light's projection.
Matrix4x4f LightCookieMatrix(const Light& light)
{
    Matrix4x4f lightMatrix;
    lightMatrix.SetIdentity();
    const Matrix4x4f& worldToLight = light.GetWorldToLocalMatrix();
    if (light.m_Type == kPointLight)
        lightMatrix = worldToLight;
    else if (light.m_Type == kDirectionalLight)
    {
        const float inv = light.m_CookieSize != 0.0f ? 1.0f / light.m_CookieSize : 0.0f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inv, inv, 0));
        lightMatrix.SetTranslate(Vector3f(0.5f, 0.5f, 0));
        lightMatrix *= scale;
        lightMatrix *= worldToLight;
    }
    else if (light.m_Type == kSpotLight)
    {
        Matrix4x4f projection, flip;
        projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0f, light.m_Range);
        flip.SetScale(Vector3f(-0.5f, -0.5f, 1));
        lightMatrix.SetTranslate(Vector3f(0.5f, 0.5f, 0));
        lightMatrix *= projection;
        lightMatrix *= flip;
        lightMatrix *= worldToLight;
    }
    return lightMatrix;
}

// The marking writes stencil alone: the default material's plain pass, whose fragments cost next to
// nothing, where the lighting pass's would cost as much as the light itself; the lighting material
// while the plain shader is missing.
Material& MarkingMaterial(DeferredState& s)
{
    Material* plain = Material::GetDefaultMaterial();
    Shader* shader = plain != nullptr ? plain->GetShader() : nullptr;
    return shader != nullptr && shader->IsSupported() ? *plain : s.lighting;
}

// One light added into the light buffer: its constants, its shadows, the stencil marking of its volume's
// pixels and one or two light passes limited by the stencil.
RenderTexture* RenderDeferredLight(DeferredState& s, const ActiveLight& active)
{
    const Light& light = *active.light;
    if (!EnsureLightBuffer(s))
        return nullptr;
    const PrePassProperties& p = Properties();
    Prismol::PropertySheet& globals = GetGlobalProperties();
    GfxDevice& device = GetGfxDevice();
    const int mode = active.lightmapMode;

    light.SetLightKeyword();
    const ColorRGBAf color = s.linear ? GammaToLinearColor(light.m_Color) : light.m_Color;
    const float intensity = light.m_Intensity * 2.0f;
    globals.SetVector(p.lightColor, Vector4f(color.r * intensity, color.g * intensity, color.b * intensity, color.a));
    const Matrix4x4f lightMatrix = LightCookieMatrix(light);
    SetBuiltinMatrix(p.lightMatrix0, lightMatrix);
    Texture* cookie = light.m_Cookie;
    if (cookie == nullptr && light.m_Type == kSpotLight)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            cookie = settings->GetSpotCookie();
    if (cookie != nullptr)
        globals.SetTexture(p.lightTexture0, cookie);

    const bool asQuad = (active.intersectsNear && active.intersectsFar) || light.m_Type == kDirectionalLight;
    globals.SetFloat(p.lightAsQuad, asQuad ? 1.0f : 0.0f);
    const Vector3f position = light.GetWorldPosition(), direction = light.GetWorldForward();
    globals.SetVector(p.lightPos, Vector4f(position.x, position.y, position.z,
                                          light.m_Range > 0 ? 1.0f / (light.m_Range * light.m_Range) : 0.0f));
    globals.SetVector(p.lightDir, Vector4f(direction.x, direction.y, direction.z, 0));

    RenderTexture* shadows = RenderDeferredShadows(s, active);

    device.SetProjectionMatrix(s.savedProjection.GetPtr());
    device.SetViewMatrix(s.savedView.GetPtr());
    SetupCameraWorldClipPlanes(ViewProjection(s));
    device.SetNormalizationBackface(0, false);

    uint8_t layerBits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((light.m_CullingMask.m_Bits & (1u << layer)) == 0)
            layerBits |= s.layers.bits[layer];

    const bool local = light.m_Type == kSpotLight || light.m_Type == kPointLight;
    const bool marking = !active.intersectsNear && !active.intersectsFar && mode == 0 && local;
    // The marking flags the pixels whose surface lies before the volume's far side: its back faces alone,
    // where their depth test fails. The lighting pass's front faces then keep those behind its near side
    // and clear the flag over the whole outline. The volumes are convex, so this is the pixels between
    // the two faces, as marking both faces would find them at twice the fill.
    if (marking)
        DrawLightPass(s, MarkingMaterial(s), active, asQuad, 0, kFuncLEqual, kCullFront,
                      BothFaces(255, kStencilInsideVolume, layerBits ? kFuncNotEqual : kFuncAlways, kStencilOpKeep,
                                kStencilOpKeep, kStencilOpInvert),
                      layerBits | kStencilDrawn | kStencilNotLightmapped, true);

    const int passCount = mode == 0 || (mode == 1 && !s.dualLightmaps) ? 1 : 2;
    const int lightingPass = s.hdr && s.lighting.GetPassCount() >= 2 ? 1 : 0;
    const bool inside = active.intersectsNear && !active.intersectsFar && local;
    for (int k = 0; k < passCount; ++k)
    {
        const Vector4f& f = s.fade;
        const float strength = light.m_Shadows.m_Strength;
        if (k == 0 || mode == 0)
        {
            SetBuiltinVector(p.lightmapFade, Vector4f(f.x, f.y, 0, 0));
            SetBuiltinVector(p.lightShadowData, Vector4f(1 - strength, f.y, f.z, f.w));
        }
        else
        {
            SetBuiltinVector(p.lightmapFade, f);
            SetBuiltinVector(p.lightShadowData, Vector4f(1 - strength, f.y, 0, 0));
        }
        int readMask = k == 0 ? layerBits | (mode != 0 ? kStencilDrawn | kStencilNotLightmapped : kStencilDrawn)
                              : layerBits | kStencilDrawn | kStencilNotLightmapped | kStencilNoShadows;
        int reference = kStencilDrawn + (k == 0 && mode != 0 ? kStencilNotLightmapped : 0);
        GfxStencilState stencil = BothFaces(0, 255, kFuncEqual, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
        if (marking)
        {
            stencil = BothFaces(0, kStencilInsideVolume, kFuncEqual, kStencilOpZero, kStencilOpZero, kStencilOpZero);
            readMask += kStencilInsideVolume;
            reference += kStencilInsideVolume;
        }
        stencil.readMask = uint8_t(readMask);
        DrawLightPass(s, s.lighting, active, asQuad, lightingPass, inside ? kFuncGreater : kFuncLEqual,
                      inside ? kCullFront : kCullBack, stencil, reference, false);
    }
    return shadows;
}
} // namespace

RenderTexture* RenderLightsDeferred(DeferredState& s, const ActiveLights* activeLights)
{
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetNormalizationBackface(0, false);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.GetPtr());
    RenderTexture* mainShadows = nullptr;
    if (activeLights != nullptr)
    {
        const ActiveLight* main = activeLights->hasMainLight && !activeLights->lights.empty() ? &activeLights->lights[0]
                                                                                             : nullptr;
        for (const ActiveLight& active : activeLights->lights)
            if (&active != main && active.onScreen && active.light != nullptr)
                if (RenderTexture* shadows = RenderDeferredLight(s, active))
                    GetRenderBufferManager().ReleaseTempBuffer(shadows);
        if (main != nullptr && main->light != nullptr)
        {
            mainShadows = RenderDeferredLight(s, *main);
            if (mainShadows != nullptr && s.shadowsAreMap)
            {
                GetRenderBufferManager().ReleaseTempBuffer(mainShadows);
                mainShadows = nullptr;
            }
            if (mainShadows != nullptr)
                s.loop.AddTempBuffer(mainShadows);
        }
    }
    SetNoShadowsKeywords();
    SetBuiltinVector(Properties().lightmapFade,
                     s.dualLightmaps ? s.fade : Vector4f(s.fade.x, s.fade.y, 1, 1));
    StencilOff();
    device.SetWireframe(wireframe);
    device.SetProjectionMatrix(s.savedProjection.GetPtr());
    device.SetViewMatrix(s.savedView.GetPtr());
    SetupCameraWorldClipPlanes(ViewProjection(s));
    return mainShadows;
}
} // namespace prepass
