/*
 * Sizes shadow maps, splits cascades, switches the global shadow keywords and works out the
 * distance fade. Sizing comes in two independent steps: one picks a side from the viewport and
 * device limits, the other halves given dimensions in place until they fit a share of free video
 * memory. The two keyword setters share one lazily created set of ids, and each writes all seven
 * keywords, so nothing carries over from the previous light. Capability and quality checks read
 * global device and quality state on each call.
 */
#include "Runtime/Camera/Shadows/ShadowMaps.h"

#include <algorithm>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Above this much video memory the larger shadow maps are allowed.
const float kLargeShadowMapMemoryMB = 480.0f;

// A side grown to a power of two, shifted down by resolution, raised to the floor or cut to the limit.
int ShiftedSize(int pixels, int shift, int floor, int limit)
{
    const int size = NextPowerOfTwo(pixels) >> shift;
    // The floor is tested first, so it wins even when the device limit is smaller.
    return size < floor ? floor : std::min(size, limit);
}

struct ShadowKeywords
{
    int off, depth, screen, cube, soft, splitSpheres, native;
};

const ShadowKeywords& Keywords()
{
    // Ids are created once, on the first call; the initialisers must stay in the field order of
    // ShadowKeywords, since all fields are plain ints and a swap would still compile.
    static const ShadowKeywords keywords{
        ShaderKeywords::Create("SHADOWS_OFF"),  ShaderKeywords::Create("SHADOWS_DEPTH"),
        ShaderKeywords::Create("SHADOWS_SCREEN"), ShaderKeywords::Create("SHADOWS_CUBE"),
        ShaderKeywords::Create("SHADOWS_SOFT"), ShaderKeywords::Create("SHADOWS_SPLIT_SPHERES"),
        ShaderKeywords::Create("SHADOWS_NATIVE")};
    return keywords;
}

void SetKeyword(ShaderKeywordMask& mask, int keyword, bool on)
{
    if (on)
        mask.Enable(keyword);
    else
        mask.Disable(keyword);
}
} // namespace

int CalculateShadowMapSize(int lightType, const ShadowMapViewport& viewport, int resolution, const GraphicsCaps& caps)
{
    // Resolutions outside 0..3 come only from bad data; they read as the nearest one.
    const int shift = 3 - std::clamp(resolution, 0, 3);
    const bool largeMemory = caps.videoMemoryMB >= kLargeShadowMapMemoryMB;
    switch (lightType)
    {
    case kDirectionalLight:
    {
        const int base = int(std::max(viewport.width, viewport.height));
        // A 1920x1080 view gives 1920 * 3.8 = 7296, grown to 8192; resolution 2 shifts it to 4096,
        // resolution 0 to 1024.
        return ShiftedSize(int(float(base) * 3.8f), shift, kShadowDirectionalMinSize,
                           std::min(largeMemory ? 4096 : 2048, caps.maxRenderTextureSize));
    }
    case kSpotLight:
    case kPointLight:
    {
        // The longer side in pixels decides: 0.25 of 1920 and 0.5 of 1080 give 540. At resolution
        // 3 a spot light doubles that to 1080 and gets 2048 before the limit, a point light gets
        // 1024 per cube face.
        const float extent = std::max(viewport.width * viewport.lightWidthFraction,
                                      viewport.height * viewport.lightHeightFraction);
        if (lightType == kSpotLight)
            return ShiftedSize(int(2.0f * extent), shift, kShadowLocalMinSize,
                               std::min(largeMemory ? 2048 : 1024, caps.maxRenderTextureSize));
        return ShiftedSize(int(extent), shift, kShadowLocalMinSize,
                           std::min(largeMemory ? 1024 : 512, caps.maxCubeMapSize));
    }
    default:
        // Other light types get a fixed side, whatever the resolution or device.
        return 128;
    }
}

bool FitShadowMapToMemoryBudget(int& width, int& height, int colorFormat, bool cube, float videoMemoryMB,
                                int64_t usedBytes)
{
    // With 512 MB of memory and 112 MB used, 30% of 409600 KB leaves 122880 KB. The budget turns
    // negative when more is used than exists, and the loop below then runs until a side is too
    // small.
    const int64_t budgetKB = int64_t(0.3 * double(int64_t(videoMemoryMB * 1024.0f) - usedBytes / 1024));
    auto costKB = [&]() {
        return EstimateRenderTextureSize(width, height, 1, colorFormat, kDepthFormat16, cube ? kTexDimCUBE : kTexDim2D,
                                         false) /
               1024;
    };
    while (costKB() >= budgetKB)
    {
        // Tested before halving, so the loop always ends: a side of 9 becomes 4 and fails, while
        // 10 becomes 5 and still passes. The caller's sizes stay reduced on failure too.
        const bool small = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (small)
            break;
    }
    return width >= 5 && height >= 5;
}

void CalculateCascadeSplits(float nearPlane, float shadowDistance, int cascadeCount, float distances[5],
                            float ratios[5])
{
    const int count = std::clamp(cascadeCount, 1, int(kMaxShadowCascades));
    ratios[0] = 0.0f;
    if (count == 4)
    {
        // Each cascade covers twice the range of the one before: 1, 2, 4 and 8 fifteenths. From 1
        // to 151 the splits fall at 11, 31, 71 and 151.
        ratios[1] = 1.0f / 15.0f;
        ratios[2] = 0.2f;
        ratios[3] = 7.0f / 15.0f;
    }
    else if (count == 2)
        ratios[1] = 1.0f / 3.0f;
    else if (count == 3)
    {
        // Three cascades have no split table of their own: even thirds.
        ratios[1] = 1.0f / 3.0f;
        ratios[2] = 2.0f / 3.0f;
    }
    ratios[count] = 1.0f;
    for (int i = 0; i <= count; ++i)
        distances[i] = nearPlane + (shadowDistance - nearPlane) * ratios[i];
    // Fills the unused slots so that all five hold values: two cascades ending at 100 give 110 and
    // 121.
    for (int i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        distances[i] = distances[i - 1] * 1.1f;
        ratios[i] = ratios[i - 1] * 1.1f;
    }
}

void SetNoShadowsKeywords()
{
    const ShadowKeywords& k = Keywords();
    ShaderKeywordMask& mask = GetGlobalShaderKeywordMask();
    mask.Enable(k.off);
    for (int keyword : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres, k.native})
        mask.Disable(keyword);
}

void SetShadowsKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    const ShadowKeywords& k = Keywords();
    ShaderKeywordMask& mask = GetGlobalShaderKeywordMask();
    mask.Disable(k.off);
    SetKeyword(mask, k.soft, shadowType == 2 && softAllowed);
    SetKeyword(mask, k.splitSpheres,
               lightType == kDirectionalLight && shadowType != 0 && GetCurrentQualitySetting().shadowProjection == 1);
    // A screen-space receiver compares natively when the device samples the map itself rather than a
    // collected texture.
    const bool native = gGraphicsCaps.hasNativeShadowMap && !(screenSpace && gGraphicsCaps.hasScreenSpaceShadows);
    // Exactly one of screen, cube and depth ends up enabled; screen space takes precedence over
    // the light type.
    SetKeyword(mask, k.screen, screenSpace);
    SetKeyword(mask, k.cube, !screenSpace && lightType == kPointLight);
    SetKeyword(mask, k.depth, !screenSpace && lightType != kPointLight);
    SetKeyword(mask, k.native, native && lightType != kPointLight);
}

bool DeviceSupportsShadows()
{
    const GraphicsCaps& caps = gGraphicsCaps;
    return caps.shaderCaps >= 20 && caps.hasRenderToTexture && caps.hasRenderToCubemap &&
           caps.hasNativeDepthTexture && caps.npotLevel != 0;
}

bool SoftShadowsAvailable()
{
    const QualitySetting& quality = GetCurrentQualitySetting();
    return !gGraphicsCaps.hasNoSoftShadows && quality.shadows >= 2 && quality.shadowDistance > 0.0f;
}

void CalculateShadowFadeParams(const Camera& camera, float strength, Vector4f& fade, Vector4f& centerAndType)
{
    const float distance = std::min(GetCurrentQualitySetting().shadowDistance, camera.GetFar());
    float radius = distance;
    Vector3f center = camera.GetPosition();
    const bool sphere = CalculateShadowSphere(camera, distance, center, radius);
    if (radius > 0.0f)
    {
        // The band comes from the shadow distance, not the radius, so a different sphere radius
        // moves the fade without changing its width.
        const float band = 0.2f * distance;
        // Distance * z + w runs from 0 to 1 across the band: for distance and radius 100, z is
        // 0.05 and w is -4, giving 0 at 80 and 1 at 100.
        fade = Vector4f(1.0f - strength, camera.GetFar() / distance, 1.0f / band, -(radius - band) / band);
    }
    else
        fade = Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
    centerAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
}
