#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassShared.h"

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
const PrePassProperties& Properties()
{
    static const PrePassProperties properties;
    return properties;
}

void SetBuiltinVector(int index, const Vector4f& v)
{
    if (index >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetVector(index, v.x, v.y, v.z, v.w);
}

void SetBuiltinMatrix(int index, const Matrix4x4f& m)
{
    if (index >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetMatrix(index, m.GetPtr());
}

// The light-volume meshes come from the built-in resources; kept once found.
Mesh* VolumeMesh(LightVolumeMesh kind)
{
    static PPtr<Mesh> meshes[3];
    PPtr<Mesh>& slot = meshes[int(kind)];
    if (Mesh* mesh = slot)
        return mesh;
    Mesh* mesh = static_cast<Mesh*>(
        GetBuiltinResourceTable().GetResource(Mesh::kClassID, EngineString(GetLightVolumeMeshName(kind))));
    slot = mesh;
    return mesh;
}

const DeviceStencilState* StencilState(const GfxStencilState& state)
{
    return GetGfxDevice().CreateStencilState(state);
}

GfxStencilState BothFaces(uint8_t readMask, uint8_t writeMask, CompareFunction compare, StencilOp pass, StencilOp fail,
                          StencilOp depthFail)
{
    GfxStencilState s;
    s.stencilEnable = 1;
    s.readMask = readMask;
    s.writeMask = writeMask;
    s.stencilFuncFront = s.stencilFuncBack = compare;
    s.stencilPassOpFront = s.stencilPassOpBack = pass;
    s.stencilFailOpFront = s.stencilFailOpBack = fail;
    s.stencilZFailOpFront = s.stencilZFailOpBack = depthFail;
    return s;
}

void StencilOff() { GetGfxDevice().SetStencilState(StencilState(GfxStencilState()), 0); }

// The loop's buffers are read at each pixel's own texel, so they are sampled point: a filtered read
// there costs more for the same value.
void SampledPoint(RenderTexture* texture) { texture->SetFilterMode(kTexFilterNearest); }

RenderTexture* TakeTexture(RenderLoop& loop, int width, int height, int depthFormat, int colorFormat)
{
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, depthFormat, colorFormat);
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated() && !texture->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }
    loop.AddTempBuffer(texture);
    SampledPoint(texture);
    return texture;
}

void ActivateWithDepth(RenderTexture* texture, RenderSurfaceHandle depth)
{
    RenderSurfaceHandle color = texture->GetColorSurface();
    RenderTexture::SetActiveMultiple(1, &color, depth, &texture, 0, -1, 0);
}

void ClearColor(float r, float g, float b, float a)
{
    const float color[4] = {r, g, b, a};
    GetGfxDevice().Clear(kGfxClearColor, color, 1.0f, 0);
}

// The camera-space point (depth positive ahead) on the ray through a viewport point, at the depth. Taken
// through the near plane and scaled: the viewport-to-camera conversion keeps the depth it is given but
// takes x and y at the depth its own mapping yields, about half of it at the far plane.
Vector3f CameraRay(const Camera& camera, float x, float y, float depth)
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(camera.GetProjectionMatrix(), inverse);
    const Vector4f q = MultiplyVector4(inverse, Vector4f(2 * x - 1, 2 * y - 1, -1, 1));
    if (std::fabs(q.w) <= 1e-7f || std::fabs(q.z / q.w) <= 1e-7f)
        return Vector3f(0, 0, depth);
    const float scale = depth / (-q.z / q.w);
    return Vector3f(q.x / q.w * scale, q.y / q.w * scale, depth);
}

// A quad over a rect of the viewport (normalised units) at the near plane; its corners carry their
// camera-space points at the given depth, the rays the shaders rebuild positions along.
void DrawViewportQuad(const Camera& camera, const Rectf& rect, float rayDepth, float farPlane)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world(device.GetWorldMatrix()), view(device.GetViewMatrix()), projection(device.GetProjectionMatrix());
    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    ortho.SetOrtho(0, 1, 0, 1, -1, farPlane);
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    const float corners[4][2] = {{rect.x, rect.y},
                                 {rect.x, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y}};
    device.ImmediateBegin(kPrimitiveQuads);
    for (const auto& corner : corners)
    {
        const Vector3f ray = CameraRay(camera, corner[0], corner[1], rayDepth);
        device.ImmediateTexCoordAll(ray.x, ray.y, ray.z);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
}

// The camera's depth-normals texture made from the base pass's normals and the depth, without drawing
// the scene again.
RenderTexture* CombineDepthNormals(RenderLoop& loop)
{
    static PPtr<Material> slot;
    Material* combine = GetHiddenMaterial(slot, "Hidden/Internal-CombineDepthNormals");
    if (combine == nullptr)
        return nullptr;
    RenderTexture* texture = TakeTexture(loop, -1, -1, kDepthFormatNone, kRTFormatARGB32);
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture);
    ClearColor(0.5f, 0.5f, 1, 1);
    if (combine->SetPass(0, 0) != nullptr)
        DrawViewportQuad(*loop.camera, Rectf(0, 0, 1, 1), 1.0f, 100.0f);
    SetTextureGlobalProperty(texture, Properties().cameraDepthNormals);
    return texture;
}
// The forward objects drawn into the deferred depth: with the sun casting shadows, those that take
// shadows through a forward subshader; every one when the camera asks for a depth texture.
RenderObjectDataList LeftoversForDepth(const Camera& camera, const RenderObjectDataList& leftovers,
                                       const ActiveLights* activeLights)
{
    RenderObjectDataList chosen(kMemTempAlloc);
    if (leftovers.empty() || !gGraphicsCaps.hasNativeDepthTexture)
        return chosen;
    const bool asked = (camera.GetDepthTextureMode() & 1) != 0;
    const ActiveLight* main = activeLights != nullptr && activeLights->hasMainLight && !activeLights->lights.empty()
                                  ? &activeLights->lights[0]
                                  : nullptr;
    const bool sunShadows = main != nullptr && main->light != nullptr && main->light->m_Type == kDirectionalLight &&
                            main->light->m_Shadows.m_Type != 0;
    if (!asked && !sunShadows)
        return chosen;
    for (const RenderObjectData& ro : leftovers)
    {
        const ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
        if (asked || (ro.node->renderer->GetReceiveShadows() && parsed != nullptr && parsed->subShaderIndexPerPath[2] >= 0))
            chosen.push_back(ro);
    }
    return chosen;
}

// Into the target active now, by "RenderType" replacement with the camera's depth shader.
void DrawLeftoversIntoDepth(const RenderObjectDataList& objects)
{
    if (objects.empty())
        return;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(EngineString("Hidden/Camera-DepthTexture")) : nullptr;
    if (shader != nullptr && shader->IsSupported())
        RenderRenderObjectsShaderReplacement(objects, shader, "RenderType");
}
} // namespace prepass

namespace
{
using namespace prepass;

int InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }

const int kPathDeferred = 3;

int DeferredSubShader(const RenderObjectData& ro)
{
    if (ro.subShaderIndex != -1)
        return ro.subShaderIndex;
    ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
    return parsed ? parsed->subShaderIndexPerPath[kPathDeferred] : -1;
}

PPtr<Material> gLightingMaterial;

Material* LightingMaterial()
{
    Material* material = GetHiddenMaterial(gLightingMaterial, "Hidden/Internal-PrePassLighting");
    return material != nullptr && material->GetShader() != nullptr && material->GetShader()->IsSupported() ? material
                                                                                                          : nullptr;
}

// Whether the object takes shadows: it asks for them and some of it lies within the shadow distance.
bool ReceivesShadows(const RenderLoop& loop, const RenderObjectData& ro)
{
    const VisibleNode& node = *ro.node;
    if (!node.renderer->GetReceiveShadows())
        return false;
    if (loop.shadowCullData == nullptr)
        return true;
    const float distance = loop.shadowCullData->shadowDistance;
    if (distance >= ro.viewDepth)
        return true;
    const Vector3f& e = node.worldAABB.m_Extent;
    const Matrix4x4f& view = loop.viewMatrix;
    const float reach = std::fabs(e.x * view.Get(2, 0)) + std::fabs(e.y * view.Get(2, 1)) + std::fabs(e.z * view.Get(2, 2));
    return distance >= ro.viewDepth - reach;
}

bool LitWithoutRealtimeLights(const RenderObjectData& ro, bool probesWithoutDual)
{
    const BaseRenderer& renderer = *ro.node->renderer;
    if (renderer.IsLightmappedForRendering())
        return true;
    if (!probesWithoutDual || ro.node->rendererType == kRendererIntermediate)
        return false;
    const Renderer* sceneRenderer = dynamic_cast<const Renderer*>(&renderer);
    return sceneRenderer != nullptr && sceneRenderer->GetUseLightProbes();
}

bool ProbesExist()
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->m_BakedPositions.empty();
}

// Draws every pass of the light mode of the objects with a deferred subshader, one by one. begin(ro)
// runs once an object, before(ro) before each pass is applied, after() once it is applied.
template<class Begin, class Before, class After>
void DrawDeferredPasses(const RenderLoop& loop, RenderObjectDataList& objects, int lightMode, Begin&& begin,
                        Before&& before, After&& after)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    for (RenderObjectData& ro : objects)
    {
        const int subShaderIndex = DeferredSubShader(ro);
        ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
        if (subShaderIndex < 0 || parsed == nullptr || ro.material == nullptr ||
            subShaderIndex >= int(parsed->subShaders.size()))
            continue;
        SubShader& subShader = *parsed->subShaders[size_t(subShaderIndex)];
        const VisibleNode& node = *ro.node;
        begin(ro);
        SetupObjectScaleAndLODFade(device, ro.lodFade, ro.invScale);
        for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
        {
            if (subShader.GetPass(pass)->GetLightMode() != lightMode)
                continue;
            node.renderer->ApplyCustomPropertiesToMaterial(*ro.material, *ro.shader, pass);
            before(ro);
            if (const ChannelBindings* channels = ro.material->SetPassWithShader(pass, ro.shader, subShaderIndex))
            {
                after();
                SetupObjectMatrix(node.worldMatrix, int(node.transformType));
                node.renderer->Render(ro.subsetIndex, *channels);
            }
        }
    }
}

void Nothing() {}
void NothingFor(const RenderObjectData&) {}

// The base pass: normals and depth of every object with a deferred subshader, each pixel's lighting class
// and layer bit written into the stencil; the receivers' bounds grow by the objects that take shadows, the
// drawn area by every object.
void DrawBasePass(const RenderLoop& loop, RenderObjectDataList& objects, const LightLayerStencilBits& layers,
                  MinMaxAABB& receivers, DrawnArea& drawn)
{
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool probesWithoutDual = ProbesExist() && (lightmaps == nullptr || lightmaps->m_LightmapsMode != 1);
    const DeviceStencilState* stencil =
        StencilState(BothFaces(255, 239, kFuncAlways, kStencilOpReplace, kStencilOpKeep, kStencilOpKeep));
    int reference = 0;
    auto begin = [&](const RenderObjectData& ro) {
        const VisibleNode& node = *ro.node;
        drawn.Add(node.worldAABB);
        const bool receives = ReceivesShadows(loop, ro);
        if (receives)
        {
            receivers.Encapsulate(node.worldAABB.m_Center - node.worldAABB.m_Extent);
            receivers.Encapsulate(node.worldAABB.m_Center + node.worldAABB.m_Extent);
        }
        reference = LitWithoutRealtimeLights(ro, probesWithoutDual) ? kStencilDrawn : kStencilDrawn | kStencilNotLightmapped;
        if (!receives)
            reference |= kStencilNoShadows;
        const int layer = GetVisibleNodeLayer(node);
        if (layer >= 0 && layer < 32)
            reference |= layers.bits[layer];
    };
    // The loop's stencil marking wins over the pass's own stencil state.
    auto after = [&] { GetGfxDevice().SetStencilState(stencil, reference); };
    DrawDeferredPasses(loop, objects, kLightModePrePassBase, begin, NothingFor, after);
    StencilOff();
}

// The base passes once more into a texture of depth alone, which the lights read positions back from
// (the depth buffer they test against cannot be sampled at the same time).
void DrawDepthPass(const RenderLoop& loop, RenderObjectDataList& objects)
{
    DrawDeferredPasses(loop, objects, kLightModePrePassBase, NothingFor, NothingFor, Nothing);
}

// The final pass: each object again, reading the light its pixels gathered.
void DrawFinalPass(const RenderLoop& loop, RenderObjectDataList& objects)
{
    RenderSettings* renderSettings = GetRenderSettingsPtr();
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    ColorRGBAf ambient = renderSettings ? renderSettings->m_AmbientLight : ColorRGBAf(0, 0, 0, 1);
    if (IsActiveColorSpaceLinear())
        ambient = GammaToLinearColor(ambient);
    auto before = [&](const RenderObjectData& ro) {
        if (lightmaps != nullptr)
            SetupObjectLightmaps(*lightmaps, ro.lightmapIndex, ObjectLightmapST(ro), 0);
        // The ambient in the constant band of the spherical harmonics (2 sqrt(pi)).
        float sh[27] = {};
        sh[0] = ambient.r * 3.5449078f;
        sh[1] = ambient.g * 3.5449078f;
        sh[2] = ambient.b * 3.5449078f;
        SetSHConstants(sh);
    };
    DrawDeferredPasses(loop, objects, kLightModePrePassFinal, NothingFor, before, Nothing);
}

} // namespace

bool PrePassBaseSorter::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    if (a.sortingLayerValue != b.sortingLayerValue)
        return a.sortingLayerValue < b.sortingLayerValue;
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder < b.sortingOrder;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex;
    if (a.material != b.material && InstanceIDOf(a.material) != InstanceIDOf(b.material))
        return InstanceIDOf(a.material) < InstanceIDOf(b.material);
    if (int c = CompareSortDistances(a.sortDistance, b.sortDistance, true))
        return c < 0;
    return a.renderQueueTag > b.renderQueueTag;
}

LightLayerStencilBits BuildLightLayerStencilBits(uint32_t excludedMask)
{
    LightLayerStencilBits bits;
    bits.excludedMask = excludedMask;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((excludedMask & (1u << layer)) == 0)
            continue;
        if (bits.excludedCount < 4)
            bits.bits[layer] = uint8_t(1u << (3 - bits.excludedCount));
        ++bits.excludedCount;
    }
    return bits;
}

uint32_t GetLightExcludedLayers()
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return 0;
    uint32_t all = ~0u;
    bool any = false;
    for (Light* light = manager->First(); light != nullptr; light = manager->Next(*light))
        if (light->m_CullingMask.m_Bits != 0)
        {
            all &= light->m_CullingMask.m_Bits;
            any = true;
        }
    return any ? ~all : 0u;
}

namespace
{
// The depth the lights rebuild positions from, apart from the buffer they test against: the device
// copies it where it can, else the base passes draw it once more. The forward objects that the sun's
// collected shadows fall on (or all of them, when the camera asks for depth) join it first.
void RenderSeparateDepth(RenderLoop& loop, RenderObjectDataList& deferred, const RenderObjectDataList& leftovers,
                         const ActiveLights* activeLights, PrePassOutputs& outputs)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const PrePassProperties& p = Properties();
    const float clearDepth[4] = {0, 0, 0, 0};
    const RenderObjectDataList depthLeftovers = LeftoversForDepth(camera, leftovers, activeLights);
    if (device.GetRenderer() == kGfxRendererOpenGLES30)
    {
        DrawLeftoversIntoDepth(depthLeftovers);
        if (RenderTexture* depth = TakeTexture(loop, -1, -1, kDepthFormat24Stencil, kRTFormatDepth))
        {
            device.ResolveDepthIntoTexture(depth->GetColorSurface(), depth->GetDepthSurface());
            outputs.depth = depth;
        }
    }
    else if (RenderTexture* depth = TakeTexture(loop, -1, -1, kDepthFormat16, kRTFormatDepth))
    {
        RenderTexture::SetActive(depth);
        device.Clear(kGfxClearAll, clearDepth, 1.0f, 0);
        DrawDepthPass(loop, deferred);
        DrawLeftoversIntoDepth(depthLeftovers);
        outputs.depth = depth;
    }
    if (outputs.depth != nullptr)
    {
        SetTextureGlobalProperty(outputs.depth, p.cameraDepth);
        outputs.separateDepth = true;
    }
}
// Base pass: normals into their own texture, depth and stencil into the camera's buffer (the display's own
// depth cannot join another frame buffer: the base pass then has a depth and stencil buffer of its own,
// ownDepth, and the final pass writes the camera's depth itself). The normals, null when none can be had;
// depthSurface: the depth the lights test against.
RenderTexture* RenderBasePass(RenderLoop& loop, RenderObjectDataList& deferred, const LightLayerStencilBits& layers,
                              MinMaxAABB& receivers, DrawnArea& drawn, bool& ownDepth, RenderSurfaceHandle& depthSurface)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    camera.SetupRender(kRenderFlagSetRenderTarget);
    const RenderSurfaceHandle cameraDepth = device.GetActiveRenderDepthSurface();
    ownDepth = camera.GetCurrentRenderTarget() == nullptr;
    RenderTexture* normals = TakeTexture(loop, -1, -1, ownDepth ? kDepthFormat24Stencil : kDepthFormatNone, kRTFormatARGB32);
    if (normals == nullptr)
        return nullptr;
    depthSurface = ownDepth ? normals->GetDepthSurface() : cameraDepth;
    if (ownDepth)
        RenderTexture::SetActive(normals);
    else
        ActivateWithDepth(normals, cameraDepth);
    // The lights read the normals only where the base pass drew them (the stencil says where); only the
    // depth-normals, combined at every pixel, need the rest cleared.
    const uint32_t clearNormalsColor = (camera.GetDepthTextureMode() & 2) != 0 ? kGfxClearColor : 0;
    const uint32_t clearFlags = camera.GetClearFlags() == Camera::kDontClear
                                    ? clearNormalsColor
                                    : clearNormalsColor | kGfxClearDepth | kGfxClearStencil;
    const float clearNormals[4] = {0, 0, 0, 0};
    if (clearFlags != 0)
        device.Clear(clearFlags, clearNormals, 1.0f, 0);
    camera.SetupRender(0);
    drawn.viewProjection = Matrix4x4f(device.GetProjectionMatrix());
    drawn.viewProjection *= loop.viewMatrix;
    DrawBasePass(loop, deferred, layers, receivers, drawn);
    SetTextureGlobalProperty(normals, Properties().cameraNormals);
    return normals;
}

// Lights: each adds itself into the light buffer through its volume; without one on screen, a buffer of
// no light keeps the final pass unlit. The light buffer, null when none can be had.
RenderTexture* RenderLightBuffer(RenderLoop& loop, const LightLayerStencilBits& layers, MinMaxAABB& receivers,
                                 const DrawnArea& drawn, const Vector4f& fade, RenderSurfaceHandle depthSurface,
                                 const ActiveLights* activeLights, bool hdr, bool linear, PrePassOutputs& outputs)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    receivers.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
    receivers.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    RenderTexture* lightBuffer = nullptr;
    if (Material* lighting = LightingMaterial())
    {
        DeferredState state{loop,   camera,          *lighting, nullptr, depthSurface, layers,
                            receivers, drawn, fade, loop.viewMatrix, Matrix4x4f(device.GetProjectionMatrix()), hdr,
                            linear, lightmaps != nullptr && lightmaps->m_LightmapsMode == 1};
        outputs.mainShadows = RenderLightsDeferred(state, activeLights);
        lightBuffer = state.lightBuffer;
    }
    if (lightBuffer == nullptr)
    {
        lightBuffer = TakeTexture(loop, 16, 16, kDepthFormatNone, hdr ? int(kRTFormatDefaultHDR) : int(kRTFormatARGB32));
        if (lightBuffer != nullptr)
        {
            RenderTexture::SetActive(lightBuffer);
            const float v = hdr ? 0.0f : 1.0f;
            ClearColor(v, v, v, v);
        }
    }
    return lightBuffer;
}

// Final pass: the camera's target again, its colour cleared, each object with the light it received; then
// the depth-normals when the camera asks for them.
void RenderFinalPass(RenderLoop& loop, RenderObjectDataList& deferred, RenderTexture* lightBuffer, bool ownDepth,
                     bool hdr, bool linear, PrePassOutputs& outputs)
{
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const PrePassProperties& p = Properties();
    camera.SetupRender(kRenderFlagSetRenderTarget);
    RenderTexture* target = camera.GetCurrentRenderTarget();
    device.SetSRGBWrite(!hdr && linear && (target == nullptr || target->GetSRGB()));
    camera.Clear(!ownDepth);
    if (lightBuffer != nullptr)
        SetTextureGlobalProperty(lightBuffer, p.lightBuffer);
    ShaderKeywordMask& keywords = GetGlobalShaderKeywordMask();
    if (hdr)
        keywords.Enable(p.hdrKeyword);
    else
        keywords.Disable(p.hdrKeyword);
    DrawFinalPass(loop, deferred);
    device.SetSRGBWrite(false);

    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        outputs.depthNormals = CombineDepthNormals(loop);
        camera.SetupRender(kRenderFlagSetRenderTarget);
    }
}
} // namespace

void DoPrePassRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, RenderObjectDataList& leftovers,
                         PrePassOutputs& outputs, const ActiveLights* activeLights, bool linear)
{
    leftovers.clear();
    outputs = PrePassOutputs();
    if (!HasGfxDevice() || loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    std::stable_sort(objects.begin(), objects.end(), PrePassBaseSorter());
    GfxDevice& device = GetGfxDevice();
    const PrePassProperties& p = Properties();
    SetNoShadowsKeywords();

    Vector4f fade, fadeCenter;
    CalculateShadowFadeParams(camera, 1.0f, fade, fadeCenter);
    SetBuiltinVector(p.lightmapFade, fade);
    SetBuiltinVector(p.fadeCenterAndType, fadeCenter);

    // The objects the forward loop draws after the lighting.
    RenderObjectDataList deferred(kMemTempAlloc);
    for (RenderObjectData& ro : objects)
        (DeferredSubShader(ro) >= 0 ? deferred : leftovers).push_back(ro);

    const LightLayerStencilBits layers = BuildLightLayerStencilBits(GetLightExcludedLayers());
    MinMaxAABB receivers;
    DrawnArea drawn;
    bool ownDepth = false;
    RenderSurfaceHandle depthSurface = nullptr;
    if (RenderBasePass(loop, deferred, layers, receivers, drawn, ownDepth, depthSurface) == nullptr)
    {
        leftovers.swap(objects);
        return;
    }
    RenderSeparateDepth(loop, deferred, leftovers, activeLights, outputs);
    const bool hdr = camera.GetUsingHDR();
    RenderTexture* lightBuffer =
        RenderLightBuffer(loop, layers, receivers, drawn, fade, depthSurface, activeLights, hdr, linear, outputs);
    RenderFinalPass(loop, deferred, lightBuffer, ownDepth, hdr, linear, outputs);
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    device.SetNormalizationBackface(0, false);
}
