#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightBlocks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
int InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }

const int kPathDeferred = 3;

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
    int lightAsQuad = FastPropertyName().Init("_LightAsQuad");
    int lightBuffer = FastPropertyName().Init("_LightBuffer");
    int cameraDepth = FastPropertyName().Init("_CameraDepthTexture");
    int cameraNormals = FastPropertyName().Init("_CameraNormalsTexture");
};

const PrePassProperties& Properties()
{
    static const PrePassProperties properties;
    return properties;
}

// The lighting material, made once from the hidden shader the data provides.
Material* LightingMaterial()
{
    static PPtr<Material> material;
    if (Material* made = material)
        return made;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(EngineString("Hidden/Internal-PrePassLighting")) : nullptr;
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    Material* made = Material::CreateMaterial(*shader, 13);
    material = made;
    return made;
}

// Draws every pass of one light mode of the objects with a deferred subshader, one by one.
void DrawPasses(const RenderLoop& loop, RenderObjectDataList& objects, int lightMode, bool finalPass)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    RenderSettings* renderSettings = GetRenderSettingsPtr();
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    ColorRGBAf ambient = renderSettings ? renderSettings->m_AmbientLight : ColorRGBAf(0, 0, 0, 1);
    if (IsActiveColorSpaceLinear())
        ambient = GammaToLinearColor(ambient);
    for (RenderObjectData& ro : objects)
    {
        const int subShaderIndex = DeferredSubShader(ro);
        ParsedShader* parsed = ro.shader ? ro.shader->GetParsedForm() : nullptr;
        if (subShaderIndex < 0 || parsed == nullptr || ro.material == nullptr ||
            subShaderIndex >= int(parsed->subShaders.size()))
            continue;
        SubShader& subShader = *parsed->subShaders[size_t(subShaderIndex)];
        const VisibleNode& node = *ro.node;
        SetupObjectScaleAndLODFade(device, ro.lodFade, ro.invScale);
        for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
        {
            if (subShader.GetPass(pass)->GetLightMode() != lightMode)
                continue;
            node.renderer->ApplyCustomPropertiesToMaterial(*ro.material, *ro.shader, pass);
            if (finalPass)
            {
                if (lightmaps != nullptr)
                    SetupObjectLightmaps(*lightmaps, ro.lightmapIndex,
                                         ro.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : node.lightmapST, 0);
                // The ambient in the constant band of the spherical harmonics (2 sqrt(pi)).
                float sh[27] = {};
                sh[0] = ambient.r * 3.5449078f;
                sh[1] = ambient.g * 3.5449078f;
                sh[2] = ambient.b * 3.5449078f;
                SetSHConstants(sh);
            }
            if (const ChannelBindings* channels = ro.material->SetPassWithShader(pass, ro.shader, subShaderIndex))
            {
                SetupObjectMatrix(node.worldMatrix, int(node.transformType));
                node.renderer->Render(ro.subsetIndex, *channels);
            }
        }
    }
}

RenderTexture* TakeScreenTexture(RenderLoop& loop, int depthFormat, int colorFormat)
{
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(-1, -1, depthFormat, colorFormat);
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated() && !texture->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }
    loop.AddTempBuffer(texture);
    return texture;
}

void ActivateWithDepth(RenderTexture* texture, RenderSurfaceHandle depth)
{
    RenderSurfaceHandle color = texture->GetColorSurface();
    RenderTexture::SetActiveMultiple(1, &color, depth, &texture, 0, -1, 0);
}

// One light added to the light buffer over its screen rect; the quad's corners carry their camera-space
// rays at the near plane for the lighting shader to rebuild positions from the depth texture.
void DrawLightQuad(const Camera& camera, Material& material, const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world(device.GetWorldMatrix()), view(device.GetViewMatrix()), projection(device.GetProjectionMatrix());
    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    const float depth = camera.GetProjectionNear() * 1.001f;
    if (material.SetPass(0, 0) != nullptr)
    {
        const float corners[4][2] = {{rect.x, rect.y},
                                     {rect.x, rect.y + rect.height},
                                     {rect.x + rect.width, rect.y + rect.height},
                                     {rect.x + rect.width, rect.y}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& corner : corners)
        {
            const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corner[0], corner[1], depth));
            device.ImmediateTexCoordAll(ray.x, ray.y, ray.z);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
}

void RenderDeferredLight(const Camera& camera, Material& material, const ActiveLight& active, bool linear)
{
    const Light& light = *active.light;
    light.SetLightKeyword();
    const PrePassProperties& p = Properties();
    Prismol::PropertySheet& globals = GetGlobalProperties();
    ColorRGBAf color = linear ? GammaToLinearColor(light.m_Color) : light.m_Color;
    const float scale = light.m_Intensity * 2.0f;
    globals.SetVector(p.lightColor, Vector4f(color.r * scale, color.g * scale, color.b * scale, color.a));
    const Vector3f position = light.GetWorldPosition(), direction = light.GetWorldForward();
    globals.SetVector(p.lightPos, Vector4f(position.x, position.y, position.z,
                                          light.m_Range > 0 ? 1.0f / (light.m_Range * light.m_Range) : 0.0f));
    globals.SetVector(p.lightDir, Vector4f(direction.x, direction.y, direction.z, 0));
    // Every light is drawn as a quad over its screen rect: the volume meshes are not among the data.
    globals.SetFloat(p.lightAsQuad, 1.0f);
    const Rectf rect = light.m_Type == kDirectionalLight ? Rectf(0, 0, 1, 1) : active.screenRect;
    DrawLightQuad(camera, material, rect);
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

void DoPrePassRenderLoop(RenderLoop& loop, RenderObjectDataList& objects, RenderObjectDataList& leftovers,
                         const ActiveLights* activeLights, bool linear)
{
    leftovers.clear();
    if (!HasGfxDevice() || loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    std::stable_sort(objects.begin(), objects.end(), PrePassBaseSorter());
    GfxDevice& device = GetGfxDevice();
    const PrePassProperties& p = Properties();
    Prismol::PropertySheet& globals = GetGlobalProperties();
    SetNoShadowsKeywords();

    // The objects the forward loop draws after the lighting.
    RenderObjectDataList deferred(kMemTempAlloc);
    for (RenderObjectData& ro : objects)
        (DeferredSubShader(ro) >= 0 ? deferred : leftovers).push_back(ro);

    // Base pass: normals into their own texture, depth into the camera's buffer.
    camera.SetupRender(kRenderFlagSetRenderTarget);
    const RenderSurfaceHandle cameraDepth = device.GetActiveRenderDepthSurface();
    // The display's own depth cannot join another frame buffer: the base pass then has a depth buffer of
    // its own, and the final pass writes the camera's depth itself.
    const bool ownDepth = camera.GetCurrentRenderTarget() == nullptr;
    RenderTexture* normals = TakeScreenTexture(loop, ownDepth ? kDepthFormat24Stencil : kDepthFormatNone, kRTFormatARGB32);
    if (normals == nullptr)
    {
        leftovers.swap(objects);
        return;
    }
    if (ownDepth)
        RenderTexture::SetActive(normals);
    else
        ActivateWithDepth(normals, cameraDepth);
    const float clearNormals[4] = {0, 0, 0, 0};
    device.Clear(camera.GetClearFlags() == Camera::kDontClear ? kGfxClearColor : kGfxClearAll, clearNormals, 1.0f, 0);
    camera.SetupRender(0);
    DrawPasses(loop, deferred, kLightModePrePassBase, false);
    SetTextureGlobalProperty(normals, p.cameraNormals);

    // The depth the lights rebuild positions from: the base passes once more into a depth texture.
    if (RenderTexture* depth = TakeScreenTexture(loop, kDepthFormat16, kRTFormatDepth))
    {
        RenderTexture::SetActive(depth);
        device.Clear(kGfxClearAll, clearNormals, 1.0f, 0);
        DrawPasses(loop, deferred, kLightModePrePassBase, false);
        SetTextureGlobalProperty(depth, p.cameraDepth);
    }

    // Lights: each adds itself into the light buffer, the main directional light last.
    RenderTexture* lightBuffer = nullptr;
    Material* lighting = LightingMaterial();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    if (activeLights != nullptr && lighting != nullptr)
    {
        const ActiveLight* main = activeLights->hasMainLight && !activeLights->lights.empty()
                                      ? &activeLights->lights[0]
                                      : nullptr;
        auto draw = [&](const ActiveLight& active) {
            if (lightBuffer == nullptr)
            {
                lightBuffer = TakeScreenTexture(loop, kDepthFormatNone, kRTFormatARGB32);
                if (lightBuffer == nullptr)
                    return;
                RenderTexture::SetActive(lightBuffer);
                const float white[4] = {1, 1, 1, 1};
                device.Clear(kGfxClearColor, white, 1.0f, 0);
            }
            RenderDeferredLight(camera, *lighting, active, linear);
        };
        for (const ActiveLight& active : activeLights->lights)
            if (&active != main && active.onScreen && active.light != nullptr)
                draw(active);
        if (main != nullptr && main->light != nullptr)
            draw(*main);
    }
    device.SetWireframe(wireframe);
    if (lightBuffer == nullptr)
    {
        // No light reached the screen: a white buffer (nothing added) keeps the final pass unlit.
        lightBuffer = GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormatNone, kRTFormatARGB32);
        if (lightBuffer != nullptr)
        {
            loop.AddTempBuffer(lightBuffer);
            RenderTexture::SetActive(lightBuffer);
            const float white[4] = {1, 1, 1, 1};
            device.Clear(kGfxClearColor, white, 1.0f, 0);
        }
    }

    // Final pass: the camera's target again, its colour cleared, each object with the light it received.
    camera.SetupRender(kRenderFlagSetRenderTarget);
    RenderTexture* target = camera.GetCurrentRenderTarget();
    device.SetSRGBWrite(linear && (target == nullptr || target->GetSRGB()));
    camera.Clear(!ownDepth);
    if (lightBuffer != nullptr)
        SetTextureGlobalProperty(lightBuffer, p.lightBuffer);
    DrawPasses(loop, deferred, kLightModePrePassFinal, true);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(loop.viewMatrix.GetPtr());
    device.SetNormalizationBackface(0, false);
    (void)globals;
}
