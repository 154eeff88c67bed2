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

namespace
{
int InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }

const int kPathDeferred = 3;

// Stencil bits of a pixel drawn by the base pass.
enum : int
{
    kStencilDrawn = 128,
    kStencilNotLightmapped = 64,
    kStencilNoShadows = 32,
    kStencilInsideVolume = 16,
};

int DeferredSubShader(const RenderObjectData& ro)
{
    if (ro.subShaderIndex != -1)
        return ro.subShaderIndex;
    ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
    return parsed ? parsed->subShaderIndexPerPath[kPathDeferred] : -1;
}

struct PrePassProperties
{
    int lightPos = FastPropertyName().Init("_LightPos");
    int lightDir = FastPropertyName().Init("_LightDir");
    int lightColor = FastPropertyName().Init("_LightColor");
    int lightTexture0 = FastPropertyName().Init("_LightTexture0");
    int lightAsQuad = FastPropertyName().Init("_LightAsQuad");
    int lightBuffer = FastPropertyName().Init("_LightBuffer");
    int shadowMapTexture = FastPropertyName().Init("_ShadowMapTexture");
    int cameraDepth = FastPropertyName().Init("_CameraDepthTexture");
    int cameraNormals = FastPropertyName().Init("_CameraNormalsTexture");
    int cameraDepthNormals = FastPropertyName().Init("_CameraDepthNormalsTexture");
    int lightMatrix0 = MatrixIndex("_LightMatrix0");
    int lightmapFade = VectorIndex("zanth_LightmapFade");
    int fadeCenterAndType = VectorIndex("zanth_ShadowFadeCenterAndType");
    int lightShadowData = VectorIndex("_LightShadowData");
    int world2Shadow = MatrixIndex("_World2Shadow");
    int hdrKeyword = ShaderKeywords::Create("HDR_LIGHT_PREPASS_ON");

    static int MatrixIndex(const char* name)
    {
        int index = -1;
        IsBuiltinMatrixParam(name, &index);
        return index;
    }
    static int VectorIndex(const char* name)
    {
        int index = -1;
        IsBuiltinVectorParam(name, &index);
        return index;
    }
};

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

PPtr<Material> gLightingMaterial;

Material* LightingMaterial()
{
    Material* material = GetHiddenMaterial(gLightingMaterial, "Hidden/Internal-PrePassLighting");
    return material != nullptr && material->GetShader() != nullptr && material->GetShader()->IsSupported() ? material
                                                                                                          : nullptr;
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

// The part of the screen the base pass drew, in normalised device coordinates: the union of the drawn
// objects' boxes as the camera projects them; all of it once a box reaches behind the camera.
struct DrawnArea
{
    Matrix4x4f viewProjection;
    float minX = 1, minY = 1, maxX = -1, maxY = -1;
    bool whole = false;

    void Add(const AABB& box)
    {
        if (whole)
            return;
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        for (int i = 0; i < 8; ++i)
        {
            const Vector3f corner(c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y), c.z + (i & 4 ? e.z : -e.z));
            const Vector4f clip = MultiplyVector4(viewProjection, Vector4f(corner.x, corner.y, corner.z, 1));
            if (!(clip.w > 1e-5f))
            {
                whole = true;
                return;
            }
            // Held to the screen: a corner just in front of the eye projects far out, past what an int holds.
            const float x = std::clamp(clip.x / clip.w, -1.0f, 1.0f), y = std::clamp(clip.y / clip.w, -1.0f, 1.0f);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
};

// The light passes and the sun's hard-shadow collection touch only pixels the base pass drew (their
// stencil test says so): a scissor round those spares the rasteriser the rest of the screen. The
// scissor the device had is intersected and comes back afterwards.
class DrawnScissor
{
public:
    explicit DrawnScissor(const DrawnArea& area)
    {
        if (area.whole)
            return;
        GfxDevice& device = GetGfxDevice();
        int viewport[4];
        device.GetViewport(viewport);
        m_WasEnabled = device.IsScissorEnabled() ? 1 : 0;
        device.GetScissorRect(m_Saved);
        const auto pixel = [](float ndc, int origin, int size) { return float(origin) + (ndc * 0.5f + 0.5f) * float(size); };
        // A pixel's margin round the projected boxes: the rasteriser's own rounding stays inside.
        int x0 = int(std::floor(pixel(area.minX, viewport[0], viewport[2]))) - 1;
        int y0 = int(std::floor(pixel(area.minY, viewport[1], viewport[3]))) - 1;
        int x1 = int(std::ceil(pixel(area.maxX, viewport[0], viewport[2]))) + 1;
        int y1 = int(std::ceil(pixel(area.maxY, viewport[1], viewport[3]))) + 1;
        x0 = std::max(x0, viewport[0]);
        y0 = std::max(y0, viewport[1]);
        x1 = std::min(x1, viewport[0] + viewport[2]);
        y1 = std::min(y1, viewport[1] + viewport[3]);
        if (m_WasEnabled)
        {
            x0 = std::max(x0, m_Saved[0]);
            y0 = std::max(y0, m_Saved[1]);
            x1 = std::min(x1, m_Saved[0] + m_Saved[2]);
            y1 = std::min(y1, m_Saved[1] + m_Saved[3]);
        }
        device.SetScissorRect(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        m_Set = true;
    }
    ~DrawnScissor()
    {
        if (m_Set)
            RestoreScissorState(m_WasEnabled, m_Saved, GetGfxDevice());
    }
    DrawnScissor(const DrawnScissor&) = delete;
    DrawnScissor& operator=(const DrawnScissor&) = delete;

private:
    bool m_Set = false;
    int m_WasEnabled = 0;
    int m_Saved[4] = {};
};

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

struct DeferredState
{
    RenderLoop& loop;
    Camera& camera;
    Material& lighting;
    RenderTexture* lightBuffer;
    RenderSurfaceHandle depthSurface;
    const LightLayerStencilBits& layers;
    const MinMaxAABB& receivers;
    const DrawnArea& drawn;
    Vector4f fade;
    Matrix4x4f savedView, savedProjection;
    bool hdr;
    bool linear;
    bool dualLightmaps;
    // The last light's shadows are its map, not a screen-space factor.
    bool shadowsAreMap = false;
};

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

// Every light on screen into the light buffer, the main directional light last; its screen-space shadows
// are handed back.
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

    // Base pass: normals into their own texture, depth and stencil into the camera's buffer.
    camera.SetupRender(kRenderFlagSetRenderTarget);
    const RenderSurfaceHandle cameraDepth = device.GetActiveRenderDepthSurface();
    // The display's own depth cannot join another frame buffer: the base pass then has a depth and stencil
    // buffer of its own, and the final pass writes the camera's depth itself.
    const bool ownDepth = camera.GetCurrentRenderTarget() == nullptr;
    RenderTexture* normals = TakeTexture(loop, -1, -1, ownDepth ? kDepthFormat24Stencil : kDepthFormatNone, kRTFormatARGB32);
    if (normals == nullptr)
    {
        leftovers.swap(objects);
        return;
    }
    const RenderSurfaceHandle depthSurface = ownDepth ? normals->GetDepthSurface() : cameraDepth;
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
    SetTextureGlobalProperty(normals, p.cameraNormals);

    RenderSeparateDepth(loop, deferred, leftovers, activeLights, outputs);

    // Lights: each adds itself into the light buffer through its volume.
    receivers.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
    receivers.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool hdr = camera.GetUsingHDR();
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
        // No light reached the screen: a buffer of no light keeps the final pass unlit.
        lightBuffer = TakeTexture(loop, 16, 16, kDepthFormatNone, hdr ? int(kRTFormatDefaultHDR) : int(kRTFormatARGB32));
        if (lightBuffer != nullptr)
        {
            RenderTexture::SetActive(lightBuffer);
            const float v = hdr ? 0.0f : 1.0f;
            ClearColor(v, v, v, v);
        }
    }

    // Final pass: the camera's target again, its colour cleared, each object with the light it received.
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
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    device.SetNormalizationBackface(0, false);
}
