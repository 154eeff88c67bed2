/*
 * Renders a light's shadow map and gives the shaders what they need to read it. RenderShadowMap
 * settles the cascades first, because their number shapes the texture, then takes a map from the
 * pool, collects the casters and branches by light type. The branches share one route: SetupPass
 * sets the matrices, and RenderShadowCasters sorts and draws the casters whose split mask has the
 * wanted bit. The two setup functions publish matrices, split ranges and fade values for
 * receivers, and BlurScreenSpaceShadows softens a collected shadow image. Shader parameter indices
 * come from one shared ShadowParams.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/HiddenMaterial.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Pixels/TextureFormat.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result = a;
    result *= b;
    return result;
}

int VectorIndex(const char* name)
{
    // Starts at -1, the value SetVector takes to mean that there is no such parameter and nothing
    // is to be written.
    int index = -1;
    IsBuiltinVectorParam(name, &index);
    return index;
}

int MatrixIndex(const char* name)
{
    int index = -1;
    IsBuiltinMatrixParam(name, &index);
    return index;
}

// The built-in values this file writes, looked up once.
struct ShadowParams
{
    int lightShadowBias = VectorIndex("zanth_LightShadowBias");
    int lightPositionRange = VectorIndex("_LightPositionRange");
    int splitsNear = VectorIndex("_LightSplitsNear");
    int splitsFar = VectorIndex("_LightSplitsFar");
    int splitSpheres[4] = {VectorIndex("zanth_ShadowSplitSpheres0"), VectorIndex("zanth_ShadowSplitSpheres1"),
                           VectorIndex("zanth_ShadowSplitSpheres2"), VectorIndex("zanth_ShadowSplitSpheres3")};
    int splitSqRadii = VectorIndex("zanth_ShadowSplitSqRadii");
    int world2Shadow[4] = {MatrixIndex("_World2Shadow"), MatrixIndex("_World2Shadow1"), MatrixIndex("_World2Shadow2"),
                           MatrixIndex("_World2Shadow3")};
    int lightmapFade = VectorIndex("zanth_LightmapFade");
    int lightShadowData = VectorIndex("_LightShadowData");
    int fadeCenterAndType = VectorIndex("zanth_ShadowFadeCenterAndType");
    int shadowOffsets[4] = {VectorIndex("_ShadowOffsets0"), VectorIndex("_ShadowOffsets1"), VectorIndex("_ShadowOffsets2"),
                            VectorIndex("_ShadowOffsets3")};
    int shadowMapTexture = FastPropertyName().Init("_ShadowMapTexture");
    int projectionParams = FastPropertyName().Init("_ShadowProjectionParams");
    int blurParams = FastPropertyName().Init("zanth_ShadowBlurParams");
    int mainTex = FastPropertyName().Init("_MainTex");
    int blurOffsets[8];
    ShadowParams()
    {
        for (int i = 0; i < 8; ++i)
        {
            // The longest name, such as "_BlurOffsets7", takes 13 characters and the terminator,
            // so 20 bytes are enough.
            char name[20];
            std::snprintf(name, sizeof(name), "_BlurOffsets%d", i);
            blurOffsets[i] = FastPropertyName().Init(name);
        }
    }
};

const ShadowParams& Params()
{
    // Built on the first call and not at program start, so the names are looked up only once
    // rendering asks for them.
    static const ShadowParams params;
    return params;
}

void SetVector(int index, const Vector4f& v)
{
    if (index >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetVector(index, v.x, v.y, v.z, v.w);
}

// Texture space from clip space: x, y and z from [-1, 1] to [0, 1].
Matrix4x4f TextureSpace()
{
    Matrix4x4f t;
    t.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        t.Get(i, i) = 0.5f;
        t.Get(i, 3) = 0.5f;
    }
    return t;
}

// A world-to-light view looking along +forward (the light's +z), as a camera looks along its -z.
Matrix4x4f LightView(const Vector3f& position, const Vector3f& right, const Vector3f& up, const Vector3f& forward)
{
    Matrix4x4f view;
    view.SetIdentity();
    const Vector3f rows[3] = {right, up, -forward};
    for (int r = 0; r < 3; ++r)
    {
        view.Get(r, 0) = rows[r].x;
        view.Get(r, 1) = rows[r].y;
        view.Get(r, 2) = rows[r].z;
        // Makes position the origin of the view. A point 5 units ahead along forward gets view z
        // -5, provided the three axes have unit length.
        view.Get(r, 3) = -Dot(rows[r], position);
    }
    return view;
}

// One cascade while it is being worked out. An entry that stays unused has no receivers or no
// depth to cover: it is not drawn, and its output matrix becomes the identity. The sphere is
// filled in only for a stable fit.
struct ShadowSplit
{
    bool used = false;
    Matrix4x4f view, projection, worldToClip, shadowMatrix;
    Vector3f sphereCenter = Vector3f::zero;
    float sphereRadius = -1e9f;
    float splitNear = 0, splitFar = 0;
    float projectionNear = 0, projectionFar = 0;
};

// One draw to be sorted: a caster with one of its parts. keyHigh groups by material state; keyLow
// packs depth into bits 0 to 13, the transform type into bits 14 and 15, and the mesh ID from bit
// 16 up.
struct CasterItem
{
    uint32_t keyLow;
    uint32_t keyHigh;
    int32_t caster;
    int32_t part;
};

// Draws the casters that have this split's bit, using the projection and view already set by
// SetupPass. Items are sorted so that draws with equal state are neighbours, and the state is set
// again only where that run breaks.
void RenderShadowCasters(int split, const ShadowCasters& casters, const ShadowCasterParts& parts,
                         const ShadowCullData& cull)
{
    GfxDevice& device = GetGfxDevice();
    // Copies of the current matrices, put back after the last draw so that the pass's view and
    // world survive the batching.
    Matrix4x4f world(device.GetWorldMatrix()), view(device.GetViewMatrix());
    device.SetInverseScale(1.0f);
    // The vector keeps its capacity between calls, so drawing each cascade or cube face does not
    // allocate anew. It is shared within a thread, so this function must not be entered again
    // while it runs.
    static thread_local std::vector<CasterItem> items;
    items.clear();
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCasterData& caster = casters[c];
        if ((caster.splitMask & (1u << split)) == 0)
            continue;
        BaseRenderer* renderer = caster.node->renderer;
        const TransformInfo& info = renderer->GetTransformInfo();
        const Vector4f clip = MultiplyVector4(
            cull.shadowWorldToClip, Vector4f(caster.worldAABB->m_Center.x, caster.worldAABB->m_Center.y,
                                             caster.worldAABB->m_Center.z, 1.0f));
        const float depth = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
        // Depth becomes a 14-bit number from 0 to 16383: a centre at 0.5 gives 8191, and one
        // nearer than 0 gives 0. It is measured in the camera's shadow range, not the light's, and
        // only affects the order of drawing.
        const uint32_t quantised = depth > 1.0f ? 16383u : uint32_t(std::clamp(depth, 0.0f, 1.0f) * 16383.0f);
        const uint32_t keyLow = quantised | ((info.transformType & 3u) << 14) | (renderer->GetMeshIDSmall() << 16);
        for (int p = caster.firstPart; p < caster.endPart; ++p)
        {
            Material* material = parts[size_t(p)].material;
            // The material's properties are built before its state key is read, so the sort sees a
            // key that matches what will be drawn.
            if (material->GetProperties() == nullptr)
                material->BuildProperties();
            items.push_back({keyLow, material->GetStatePropertyKey(), int32_t(c), int32_t(p)});
        }
    }
    std::sort(items.begin(), items.end(), [](const CasterItem& a, const CasterItem& b) {
        // State comes first because changing it costs most. Within one state, keyLow puts equal
        // meshes together and orders them by rising depth.
        return a.keyHigh != b.keyHigh ? a.keyHigh < b.keyHigh : a.keyLow < b.keyLow;
    });
    device.GetFrameStats().AddShadowCasters(int(items.size()));

    BatchRenderer batcher;
    const ChannelBindings* channels = nullptr;
    const CasterItem* previous = nullptr;
    uint32_t previousHash = 0;
    for (const CasterItem& item : items)
    {
        const ShadowCasterPart& part = parts[size_t(item.part)];
        BaseRenderer* renderer = casters[size_t(item.caster)].node->renderer;
        const uint32_t hash = renderer->GetCustomPropertiesHash();
        // The shift drops the 14 depth bits, so two casters that differ only in distance stay in
        // one batch. The custom property hash is not part of the sort, but a change in it still
        // needs new state.
        if (previous == nullptr || (previous->keyLow >> 14) != (item.keyLow >> 14) || previous->keyHigh != item.keyHigh ||
            previousHash != hash)
        {
            // Draws already queued belong to the old state and must go out before the material is
            // touched. The renderer's custom properties are then applied ahead of the pass, so
            // that setting the pass picks them up.
            batcher.Flush();
            if (const ParsedShader* parsed = part.shader->GetParsedForm())
                if (size_t(part.subShaderIndex) < parsed->subShaders.size())
                    renderer->ApplyCustomPropertiesToMaterial(
                        *part.material, *part.shader,
                        parsed->subShaders[size_t(part.subShaderIndex)]->GetShadowCasterPassIndex());
            channels = part.material->SetShadowCasterPass(part.subShaderIndex, part.shader);
        }
        // Remembered even when the pass could not be set. Later items with the same keys are then
        // skipped through the null channels instead of trying the same pass again.
        previous = &item;
        previousHash = hash;
        if (channels == nullptr)
            continue;
        const TransformInfo& info = renderer->GetTransformInfo();
        batcher.Add(renderer, part.subsetIndex, channels, info.worldMatrix.GetPtr(), info.transformType);
    }
    // The last batch has no state change after it to send it out, and it must be drawn before the
    // matrices are restored.
    batcher.Flush();
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
}

// Prepares the device for one map, tile or cube face. It has to run before RenderShadowCasters,
// which saves and restores whatever view is current.
void SetupPass(const Matrix4x4f& projection, const Matrix4x4f& view, float nearValue, float farValue)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    SetupCameraWorldClipPlanes(Multiply(projection, view));
    // The near and far distances travel in y and z.
    GetGlobalProperties().SetVector(Params().projectionParams, Vector4f(0, nearValue, farValue, 0));
}

void ClearShadowTarget(GfxDevice& device)
{
    // Colour and depth both get their largest value, so a texel that no caster covers holds the
    // farthest value whichever of the two carries the map.
    const float white[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearAll, white, 1.0f, 0);
}

// The camera's frustum corners the splits are sliced from, and the factor a stable fit's spheres stretch
// the shadow distance by.
float DirectionalFrustum(const ShadowCullData& cull, const Camera& camera, bool stableFit, Vector3f frustum[8])
{
    const float nearValue = cull.projectionNear, farValue = cull.projectionFar;
    float s = 1.0f;
    if (stableFit)
    {
        Matrix4x4f inverse;
        Matrix4x4f::Invert_Full(camera.GetProjectionMatrixForRange(nearValue, farValue), inverse);
        // The far top right corner in view space. Its length divided by the far distance gives L,
        // the corner's distance for one unit of depth; a square 90 degree view has L = 1.732.
        const Vector4f corner = MultiplyVector4(inverse, Vector4f(1, 1, 1, 1));
        const Vector3f v = std::fabs(corner.w) > 1e-7f ? Vector3f(corner.x, corner.y, corner.z) / corner.w : Vector3f::zero;
        const float L = farValue != 0.0f ? Magnitude(v) / farValue : 0.0f;
        const float k = CalculateShadowSphereOffset(camera);
        // Solves for the depth at which the corner ray meets a sphere of radius 1 - k centred k
        // ahead, in units of the shadow distance. With k = 0.5 and L squared = 3, s is (0.5 + 0.5)
        // / 3 = 0.333: the point (0.333, 0.333, 0.333) is exactly 0.5 from the centre.
        if (L > 0.0f)
            s = (k + std::sqrt(k * k + L * L * ((1 - k) * (1 - k) - k * k))) / (L * L);
        // These corners are in view space, unlike the world-space ones of the close fit below.
        // SplitLightBounds relies on this when it takes the sphere's centre to the world.
        GetFrustumPoints(inverse, frustum);
    }
    else
        GetFrustumPoints(cull.shadowClipToWorld, frustum);
    return s;
}

// Receivers reach towards the light: the box grows along the light's axis by its own size.
MinMaxAABB ExtendTowardLight(const MinMaxAABB& receivers, const MinMaxAABB& casterBounds, const Vector3f& forward)
{
    MinMaxAABB extended = receivers;
    Vector3f corners[8];
    receivers.GetVertices(corners);
    const float reach = Magnitude(receivers.m_Max - receivers.m_Min) + Magnitude(casterBounds.m_Max - casterBounds.m_Min);
    for (const Vector3f& c : corners)
    {
        extended.Encapsulate(c - forward * reach);
        extended.Encapsulate(c + forward * reach);
    }
    return extended;
}

// The split's extent across the light: around the clipped slice, or a stable fit's bounding sphere.
void SplitLightBounds(ShadowSplit& split, bool stableFit, const std::vector<Vector3f>& clipped, const Vector3f slice[8],
                      float shadowDistance, const Matrix4x4f& cameraToWorld, const Matrix4x4f& firstView, float& minX,
                      float& maxX, float& minY, float& maxY)
{
    if (!stableFit)
    {
        // Starting from an inverted range lets the first point set all four limits; the caller has
        // already left if there are no points.
        minX = minY = std::numeric_limits<float>::infinity();
        maxX = maxY = -minX;
        for (const Vector3f& p : clipped)
        {
            const Vector3f l = firstView.MultiplyPoint3(p);
            minX = std::min(minX, l.x), maxX = std::max(maxX, l.x);
            minY = std::min(minY, l.y), maxY = std::max(maxY, l.y);
        }
    }
    else
    {
        Vector3f center;
        float radius;
        // The sphere depends only on the slice's shape in view space, so turning or moving the
        // camera leaves its radius, and with it the size of a texel, unchanged.
        CalculateBoundingSphereOfFourPoints(slice, center, radius);
        // The centre is still in view space here, where its z is minus the depth, so this must
        // come before the transform to the world.
        split.splitFar = std::min(shadowDistance, std::fabs(center.z) + radius);
        center = cameraToWorld.MultiplyPoint3(center);
        split.sphereCenter = center;
        split.sphereRadius = radius;
        const Vector3f l = firstView.MultiplyPoint3(center);
        minX = l.x - radius, maxX = l.x + radius;
        minY = l.y - radius, maxY = l.y + radius;
    }
}

// Casters per split: a stable-fit sphere drops those far from it in the light's plane.
void MaskCastersBySplit(ShadowCasters& casters, const ShadowSplit splits[4], int count, bool stableFit,
                        const Vector3f& right, const Vector3f& up)
{
    // A single close-fit map needs no work, since its casters already carry bit 0.
    if (stableFit || count > 1)
    {
        for (ShadowCasterData& caster : casters)
        {
            // Sets one bit for each cascade: a count of 4 gives 15. Dropping cascade 2 afterwards
            // leaves 11.
            caster.splitMask = (1u << count) - 1u;
            for (int i = 0; i < count; ++i)
            {
                if (!splits[i].used || !stableFit)
                    continue;
                const Vector3f c = caster.worldAABB->m_Center - splits[i].sphereCenter;
                // Only the offset across the light counts. A caster far up the light's axis can
                // still shadow the sphere, so its distance along that axis must not drop it.
                const float dx = Dot(c, right), dy = Dot(c, up);
                // The caster's half diagonal is added, so a large box whose centre is outside the
                // sphere but whose edge reaches in is kept.
                const float reach = splits[i].sphereRadius + Magnitude(caster.worldAABB->m_Extent);
                if (dx * dx + dy * dy > reach * reach)
                    caster.splitMask &= ~(1u << i);
            }
        }
    }
}

// Each used split drawn into its tile of the map, its matrix mapped into the tile.
void RenderDirectionalTiles(const ShadowSplit splits[4], int columns, int rows, int count, int tileWidth, int tileHeight,
                            const Light& light, const ShadowCasters& casters, const ShadowCasterParts& parts,
                            ShadowCullData& cull, Matrix4x4f outMatrices[4])
{
    GfxDevice& device = GetGfxDevice();
    const ShadowParams& params = Params();
    for (int i = 0; i < columns * rows; ++i)
    {
        const ShadowSplit& split = splits[i];
        if (!split.used)
        {
            outMatrices[i].SetIdentity();
            continue;
        }
        // Tiles fill row by row: with two columns, index 3 is column 1 of row 1.
        const int c = i % columns, r = i / columns;
        SetupPass(split.projection, split.view, split.projectionNear, split.projectionFar);
        // Read after SetupPass, because the bias is scaled by the depth term of the projection
        // just set. This turns a distance along the light into clip depth, and the factor differs
        // between cascades.
        const float* deviceProjection = device.GetDeviceProjectionMatrix();
        SetVector(params.lightShadowBias, Vector4f(-light.m_Shadows.m_Bias * deviceProjection[10], 1, 0, 0));
        Matrix4x4f tile;
        tile.SetIdentity();
        tile.Get(0, 0) = 1.0f / float(columns);
        tile.Get(1, 1) = 1.0f / float(rows);
        tile.Get(0, 3) = float(c) / float(columns);
        tile.Get(1, 3) = float(r) / float(rows);
        // The tile matrix goes on last, after the 0 to 1 mapping. In a 2 by 2 layout tile 3 scales
        // x and y by 0.5 and adds 0.5, so its lookups fall between 0.5 and 1.
        outMatrices[i] = Multiply(tile, split.shadowMatrix);
        // A single map is drawn one texel in from each edge, so the outermost texels keep the
        // cleared value of 1. A 1024 texel map draws into texels 1 to 1022.
        if (count == 1)
            device.SetViewport(c * tileWidth + 1, r * tileHeight + 1, tileWidth - 2, tileHeight - 2);
        else
            device.SetViewport(c * tileWidth, r * tileHeight, tileWidth, tileHeight);
        RenderShadowCasters(i, casters, parts, cull);
    }
}

// Fits one orthographic projection to each cascade, then draws them all into tiles of one texture.
// Every cascade uses the light's axes and the same depth box; they differ in their extent across
// the light. All splits must be finished before the casters are masked, and the masks must be set
// before the tiles are drawn.
void RenderDirectional(ShadowCullData& cull, ShadowCascadeInfo& cascades, const Light& light,
                       const MinMaxAABB& receivers, MinMaxAABB casterBounds, ShadowCasters& casters,
                       const ShadowCasterParts& parts, RenderTexture* texture, Matrix4x4f outMatrices[4])
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture, 0, -1);
    ClearShadowTarget(device);
    // Indexed by count - 1: one tile, two side by side, or two by two. TakeShadowMap halves the
    // height for two cascades, which keeps the tiles square.
    static const int kColumns[4] = {1, 2, 1, 2}, kRows[4] = {1, 1, 1, 2};
    const int count = std::clamp(cascades.cascadeCount, 1, 4);
    const int columns = kColumns[count - 1], rows = kRows[count - 1];
    const int width = texture->GetWidth(), height = texture->GetHeight();
    const int tileWidth = width / columns, tileHeight = height / rows;
    const bool stableFit = GetCurrentQualitySetting().shadowProjection == 1;
    const Camera& camera = *cull.camera;
    const Matrix4x4f lightToWorld = light.GetLocalToWorldMatrix();
    const Vector3f right(lightToWorld.Get(0, 0), lightToWorld.Get(1, 0), lightToWorld.Get(2, 0));
    const Vector3f up(lightToWorld.Get(0, 1), lightToWorld.Get(1, 1), lightToWorld.Get(2, 1));
    const Vector3f forward(lightToWorld.Get(0, 2), lightToWorld.Get(1, 2), lightToWorld.Get(2, 2));

    // The slices come from the camera's projection between its near and far planes.
    const float nearValue = cull.projectionNear, farValue = cull.projectionFar;
    Vector3f frustum[8];
    const float s = DirectionalFrustum(cull, camera, stableFit, frustum);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();

    const MinMaxAABB extended = ExtendTowardLight(receivers, casterBounds, forward);
    if (casterBounds.IsEmpty())
        casterBounds = receivers;
    // Depth has to cover both the casters in view and the surfaces that receive, whatever the size
    // of the individual cascade.
    const MinMaxAABB depthBox = MinMaxAABB::Union(casterBounds, receivers);
    Vector3f depthCorners[8];
    depthBox.GetVertices(depthCorners);

    ShadowSplit splits[4];
    const Matrix4x4f textureSpace = TextureSpace();
    std::vector<Vector3f> clipped;
    for (int i = 0; i < columns * rows; ++i)
    {
        ShadowSplit& split = splits[i];
        split.view.SetIdentity();
        split.shadowMatrix.SetIdentity();
        // The shadow distance as a fraction of the frustum's depth. With near 1, far 101, distance
        // 51 and s = 1, t is 0.5.
        const float t = (cull.shadowDistance * s - nearValue) / (farValue - nearValue);
        // Written as a negated comparison so that a NaN is turned away together with ranges of no
        // depth.
        if (!(t > 1e-5f))
            continue;
        // Cascade ratios run over the shadow range and are scaled by t to run over the frustum.
        // With t = 0.5, near 1 and far 101, ratios 0 and 0.25 give a slice from 0 to 0.125, or
        // depths 1 to 13.5.
        const float a = t * cascades.splitRatios[i], b = t * cascades.splitRatios[i + 1];
        split.splitNear = nearValue + (farValue - nearValue) * a;
        split.splitFar = nearValue + (farValue - nearValue) * b;
        Vector3f slice[8];
        GetFrustumSlice(frustum, a, b, slice);
        if (!stableFit)
        {
            clipped.clear();
            ClipFrustumByBox(slice, extended, clipped);
            if (clipped.empty())
            {
                split.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
                continue;
            }
        }
        const Vector3f boxCenter = (casterBounds.m_Min + casterBounds.m_Max) * 0.5f;
        const float diagonal = Magnitude(casterBounds.m_Max - casterBounds.m_Min);
        // A temporary view for measuring only. It stands 0.6 diagonals behind the box's centre,
        // and no corner is more than 0.5 away, so the whole caster box lies ahead of it.
        const Matrix4x4f firstView = LightView(boxCenter - forward * (0.6f * diagonal), right, up, forward);
        float zMin = std::numeric_limits<float>::infinity(), zMax = -zMin;
        for (const Vector3f& c : depthCorners)
        {
            const float z = firstView.MultiplyPoint3(c).z;
            zMin = std::min(zMin, z);
            zMax = std::max(zMax, z);
        }
        const float halfDepth = (zMax - zMin) * 0.5f, centerDepth = (zMin + zMax) * 0.5f;
        float minX, maxX, minY, maxY;
        SplitLightBounds(split, stableFit, clipped, slice, cull.shadowDistance, cameraToWorld, firstView, minX, maxX,
                         minY, maxY);
        // A flat or single-point extent would make the projection divide by zero, so width, height
        // and depth each have a small minimum.
        const float extentX = std::max(maxX - minX, 1e-4f), extentY = std::max(maxY - minY, 1e-4f);
        const float halfDepthSafe = std::max(halfDepth, 1e-4f);
        // Back from light space: the view's rows are right, up and -forward.
        const Vector3f eye = boxCenter - forward * (0.6f * diagonal);
        Vector3f position = eye + right * ((minX + maxX) * 0.5f) + up * ((minY + maxY) * 0.5f) - forward * centerDepth;
        // Texel snapping keeps still shadows from shimmering as the camera moves.
        const double stepX = double(extentX) / double(tileWidth), stepY = double(extentY) / double(tileHeight);
        // Moves the origin to a whole multiple of the texel size along both axes. With a texel of
        // 0.01, an offset of 3.1234 becomes 3.12. Doubles are used because the remainder is tiny
        // beside a large world position.
        position -= right * float(std::fmod(double(Dot(position, right)), stepX)) +
                    up * float(std::fmod(double(Dot(position, up)), stepY));
        // The eye backs away from the middle of the depth box to leave a margin at both ends. For
        // a half depth of 10 it stands 11 back, the box spans 1 to 21, and the planes below are at
        // 1 and 22.
        position -= forward * (1.1f * halfDepthSafe);
        split.view = LightView(position, right, up, forward);
        split.projectionNear = 0.1f * halfDepthSafe;
        split.projectionFar = 2.2f * halfDepthSafe;
        split.projection.SetOrtho(-extentX * 0.5f, extentX * 0.5f, -extentY * 0.5f, extentY * 0.5f, split.projectionNear,
                                  split.projectionFar);
        split.worldToClip = Multiply(split.projection, split.view);
        split.shadowMatrix = Multiply(textureSpace, split.worldToClip);
        split.used = true;
        // The squared radius goes in w, ready to be compared with squared distances;
        // SetupCascadeShadowParams also gathers the four into one vector.
        cascades.splitSpheres[i] = Vector4f(split.sphereCenter.x, split.sphereCenter.y, split.sphereCenter.z,
                                            split.sphereRadius * split.sphereRadius);
        outMatrices[i] = split.shadowMatrix;
    }

    MaskCastersBySplit(casters, splits, count, stableFit, right, up);

    RenderDirectionalTiles(splits, columns, rows, count, tileWidth, tileHeight, light, casters, parts, cull, outMatrices);
}

// Draws the whole cone as one map with a perspective projection as wide as the spot angle. The
// casters keep the bit 0 they were collected with, so they are drawn as split 0.
void RenderSpot(const ShadowCullData& cull, const Light& light, const ShadowCasters& casters,
                const ShadowCasterParts& parts, RenderTexture* texture, Matrix4x4f outMatrices[4])
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture, 0, -1);
    ClearShadowTarget(device);
    Matrix4x4f flip, view, projection;
    flip.SetScale(Vector3f(1, 1, -1));
    // The light shines along its +z while the projection looks along -z, so z is flipped after the
    // world has been brought into light space.
    view = Multiply(flip, light.GetWorldToLocalMatrix());
    // The near plane follows the range to keep depth precision even: a range of 10 draws from 0.4
    // to 10.
    const float nearValue = 0.04f * light.m_Range, farValue = light.m_Range;
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), nearValue, farValue);
    SetupPass(projection, view, nearValue, farValue);
    SetVector(Params().lightShadowBias, Vector4f(light.m_Shadows.m_Bias, 0, 0, 0));
    outMatrices[0] = Multiply(TextureSpace(), Multiply(projection, view));
    RenderShadowCasters(0, casters, parts, cull);
}

// Draws the casters once for each cube face, with a 90 degree square view, so the six views
// together cover all directions. Receivers get the light's position and inverse range instead of a
// matrix, and the caller's matrices are not written.
void RenderPoint(const ShadowCullData& cull, const Light& light, ShadowCasters& casters,
                 const ShadowCasterParts& parts, RenderTexture* texture)
{
    GfxDevice& device = GetGfxDevice();
    const Vector3f position = light.GetWorldPosition();
    const float range = light.m_Range;
    SetVector(Params().lightPositionRange, Vector4f(position.x, position.y, position.z, range > 0 ? 1.0f / range : 0.0f));
    // Distances carry their own bias where they are compared: a depth bias left by another light would push
    // the casters past the near-plane-heavy depth range of the faces.
    SetVector(Params().lightShadowBias, Vector4f(0, 0, 0, 0));
    // Each row holds forward, right and up, in the order +x, -x, +y, -y, +z, -z that the cube face
    // index below expects.
    static const Vector3f kFaces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}};
    // The near plane is 0.01 for ranges of 1 and more and shrinks below that: a range of 0.5 gives
    // 0.005. The far plane lies 1 percent beyond the range, so casters right at its limit are not
    // clipped.
    const float nearValue = std::min(0.01f, 0.01f * range), farValue = 1.01f * range;
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, nearValue, farValue);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(texture, 0, face);
        ClearShadowTarget(device);
        const Vector3f& forward = kFaces[face][0];
        const Matrix4x4f view = LightView(position, kFaces[face][1], kFaces[face][2], forward);
        SetupPass(projection, view, nearValue, farValue);
        Plane planes[6];
        ExtractProjectionPlanes(Multiply(projection, view), planes);
        // Bit 0 is set afresh for each face, so a box across a corner is drawn into several faces.
        // Four planes are enough, because CullShadowCasters has already dropped what lies outside
        // the light's range.
        for (ShadowCasterData& caster : casters)
            caster.splitMask = IntersectAABBPlaneBounds(*caster.worldAABB, planes, 4) ? 1u : 0u;
        RenderShadowCasters(0, casters, parts, cull);
    }
}

// Restores the device's wireframe mode however the render ends.
struct WireframeOff
{
    // The old mode is read in the initialiser, before the body switches it off.
    WireframeOff() : wireframe(GetGfxDevice().GetWireframe()) { GetGfxDevice().SetWireframe(false); }
    ~WireframeOff() { GetGfxDevice().SetWireframe(wireframe); }
    bool wireframe;
};
// The cascades the light's map is split into: up to four for a directional light seen in perspective
// (counts other than 1, 2 and 4 take the layout below them), else one; the unused matrices cleared.
void SplitCascades(const ShadowCullData& cull, const Light& light, ShadowCascadeInfo& cascades,
                   Matrix4x4f outMatrices[kMaxShadowCascades])
{
    const Camera& camera = *cull.camera;
    cascades.resolutionShift = 3 - light.GetShadowResolution();
    if (light.m_Type == kDirectionalLight && !camera.GetOrthographic())
    {
        // Cascades need the shadows collected in screen space.
        const int asked = GetCurrentQualitySetting().shadowCascades;
        cascades.cascadeCount = !gGraphicsCaps.hasScreenSpaceShadows ? 1 : asked >= 4 ? 4 : asked >= 2 ? 2 : 1;
        CalculateCascadeSplits(camera.GetNear(), cull.shadowDistance, cascades.cascadeCount, cascades.splitDistances,
                               cascades.splitRatios);
    }
    else
    {
        cascades.cascadeCount = 1;
        cascades.splitDistances[0] = camera.GetNear();
        cascades.splitDistances[1] = cull.shadowDistance;
        cascades.splitRatios[0] = 0.0f;
        cascades.splitRatios[1] = 1.0f;
        // The entries past the first cascade still reach the shaders, so they continue in growing
        // steps: a distance of 50 is followed by 55, 60.5 and 66.55.
        for (int j = 2; j <= kMaxShadowCascades; ++j)
        {
            cascades.splitDistances[j] = cascades.splitDistances[j - 1] * 1.1f;
            cascades.splitRatios[j] = cascades.splitRatios[j - 1] * 1.1f;
        }
    }
    // Starts each sphere with a squared radius of minus infinity, which no squared distance can be
    // below. RenderDirectional replaces it for the cascades it uses.
    for (Vector4f& sphere : cascades.splitSpheres)
        sphere = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
    for (int i = cascades.cascadeCount; i < kMaxShadowCascades; ++i)
        std::fill(outMatrices[i].m_Data, outMatrices[i].m_Data + 16, 0.0f);
}

// The map from the pool, sized for the light's share of the view within the memory budget and
// created; null when none can be had (a point light without cube targets, no room).
RenderTexture* TakeShadowMap(const ShadowCullData& cull, const ShadowCascadeInfo& cascades, const ActiveLight& active)
{
    const Light& light = *active.light;
    const int type = light.m_Type;
    const GraphicsCaps& caps = gGraphicsCaps;
    ShadowMapViewport viewport;
    viewport.width = cull.viewWidth;
    viewport.height = cull.viewHeight;
    viewport.lightWidthFraction = active.screenRect.width;
    viewport.lightHeightFraction = active.screenRect.height;
    int width = CalculateShadowMapSize(type, viewport, light.GetShadowResolution(), caps);
    int height = width;
    int format = caps.hasNativeShadowMap ? kRTFormatShadowMap : kRTFormatDepth;
    const bool cube = type == kPointLight;
    if (cube)
    {
        if (!caps.hasRenderToCubemap)
            return nullptr;
        // A point light stores distances in colour, which is why its map does not use a depth
        // format.
        format = kRTFormatARGB32;
    }
    else if (cascades.cascadeCount == 2)
        height /= 2;
    const int64_t used = GetRenderTextureMemory() + GetGfxDevice().GetFrameStats().GetState().usedTextureBytes;
    // Comes after the format and the cascade layout are settled, because the check takes both the
    // size and the format.
    if (!FitShadowMapToMemoryBudget(width, height, format, cube, caps.videoMemoryMB, used))
        return nullptr;

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture =
        pool.GetTempBuffer(width, height, kDepthFormat16, format, cube ? uint32_t(RenderBufferManager::kFlagCubeMap) : 0u, 0, 1);
    if (texture == nullptr)
        return nullptr;
    // Native comparison filters between texels only for soft or collected shadows; hard shadows keep
    // their texel edges, and plain depth and distances are read as they are.
    const bool filtered = format == kRTFormatShadowMap &&
                          (caps.hasScreenSpaceShadows || light.m_Shadows.m_Type == 2) && !caps.hasNoShadowMapFiltering;
    texture->SetFilterMode(filtered ? 1 : 0);
    // A pooled texture may come back already created. If creation fails, it must still return to
    // the pool, since the caller only sees null.
    if (!texture->IsCreated() && !texture->Create())
    {
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

// The light's casters, culled and marked visible, and their bounds; false when there is none.
bool CollectCasters(const ShadowCullData& cull, const Light& light, ShadowCasters& casters, ShadowCasterParts& parts,
                    MinMaxAABB& casterBounds)
{
    CullingOutput culled;
    const SceneCullingParameters& sceneParams = *cull.sceneCullParameters;
    AllocateCullingOutput(sceneParams.nodeLists, culled);
    // With single lightmaps a lightmapped caster's shadow is in its lightmap already.
    CullShadowCasters(light, cull, sceneParams.forwardWithoutDualLightmaps, culled);
    // Marking reads the culled lists, so it has to happen before they are freed.
    GetScene().MarkVisible(culled);
    casters.reserve(64);
    parts.reserve(64);
    CollectShadowCasters(light, cull, sceneParams, culled, casters, parts, casterBounds);
    // The lists can go now: the casters point to the scene's nodes and bounds, not to these index
    // lists.
    FreeCullingOutput(culled);
    return !casters.empty();
}
} // namespace

// Returns a temporary texture from the pool that the caller has to release, or null when there is
// nothing to draw. Cascades and unused matrices may already have been written when it returns
// null. After a successful render the map is still the active target and the light's matrices are
// still set, so the caller must set its own again.
RenderTexture* RenderShadowMap(ShadowCullData& cull, ShadowCascadeInfo& cascades, const ActiveLight& active,
                               const MinMaxAABB& receivers, Matrix4x4f outMatrices[kMaxShadowCascades])
{
    if (receivers.IsEmpty() || active.light == nullptr || cull.camera == nullptr || cull.sceneCullParameters == nullptr)
        return nullptr;
    const Light& light = *active.light;
    SplitCascades(cull, light, cascades, outMatrices);
    RenderTexture* texture = TakeShadowMap(cull, cascades, active);
    if (texture == nullptr)
        return nullptr;
    ShadowCasters casters(kMemTempAlloc);
    ShadowCasterParts parts(kMemTempAlloc);
    MinMaxAABB casterBounds;
    // The map was taken before the casters were known, so it has to be handed back when there are
    // none.
    if (!CollectCasters(cull, light, casters, parts, casterBounds))
    {
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }

    WireframeOff wireframe;
    const int type = light.m_Type;
    if (type == kDirectionalLight)
        RenderDirectional(cull, cascades, light, receivers, casterBounds, casters, parts, texture, outMatrices);
    else if (type == kSpotLight)
        RenderSpot(cull, light, casters, parts, texture, outMatrices);
    else if (type == kPointLight)
        RenderPoint(cull, light, casters, parts, texture);
    return texture;
}

// Publishes the values that let a receiver choose its cascade. The arrays must be filled for all
// cascades, used or not, as SplitCascades does.
void SetupCascadeShadowParams(const Matrix4x4f matrices[kMaxShadowCascades], const float splitDistances[5],
                              const Vector4f splitSpheres[kMaxShadowCascades])
{
    const ShadowParams& params = Params();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Starts at 1 because SetupShadowReceiverParams writes the first matrix.
    for (int i = 1; i < kMaxShadowCascades; ++i)
        if (params.world2Shadow[i] >= 0)
            values.SetMatrix(params.world2Shadow[i], matrices[i].GetPtr());
    // The same five distances, shifted by one: component i of the two vectors holds the start and
    // end of cascade i.
    SetVector(params.splitsNear, Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetVector(params.splitsFar, Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    for (int i = 0; i < kMaxShadowCascades; ++i)
        SetVector(params.splitSpheres[i], splitSpheres[i]);
    SetVector(params.splitSqRadii,
              Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
}

// Publishes the map, its first matrix and the fade for one light. The light's position is written
// for point lights only, since the other types look the map up through the matrix.
void SetupShadowReceiverParams(const Camera& camera, const Light& light, RenderTexture* shadowMap,
                               const Matrix4x4f& worldToShadow, bool zeroFadeZW)
{
    const ShadowParams& params = Params();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (params.world2Shadow[0] >= 0)
        values.SetMatrix(params.world2Shadow[0], worldToShadow.GetPtr());
    SetTextureGlobalProperty(shadowMap, params.shadowMapTexture);
    if (light.m_Type == kPointLight)
    {
        const Vector3f position = light.GetWorldPosition();
        SetVector(params.lightPositionRange,
                  Vector4f(position.x, position.y, position.z, light.m_Range > 0 ? 1.0f / light.m_Range : 0.0f));
    }
    Vector4f fade, centerAndType;
    CalculateShadowFadeParams(camera, light.m_Shadows.m_Strength, fade, centerAndType);
    SetVector(params.lightmapFade, fade);
    // Both parameters take the same fade values, but this one can have z and w set to zero while
    // the lightmap fade keeps them.
    SetVector(params.lightShadowData, zeroFadeZW ? Vector4f(fade.x, fade.y, 0, 0) : fade);
    SetVector(params.fadeCenterAndType, centerAndType);
    // Half a texel in texture coordinates: a map 1024 wide gives about 0.00049. The four offsets
    // below are the corners around a sample, and they become zero without a map.
    const float h = shadowMap != nullptr && shadowMap->GetWidth() > 0 ? 0.5f / float(shadowMap->GetWidth()) : 0.0f;
    const float v = shadowMap != nullptr && shadowMap->GetHeight() > 0 ? 0.5f / float(shadowMap->GetHeight()) : 0.0f;
    SetVector(params.shadowOffsets[0], Vector4f(-h, -v, 0, 0));
    SetVector(params.shadowOffsets[1], Vector4f(h, -v, 0, 0));
    SetVector(params.shadowOffsets[2], Vector4f(-h, v, 0, 0));
    SetVector(params.shadowOffsets[3], Vector4f(h, v, 0, 0));
}

// Takes over the collected texture. When the blur runs, collected goes back to the pool and a new
// temporary texture is returned; when it cannot run, collected itself comes back. The caller must
// therefore use and release only the result.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* collected, float farPlane, float softness, float softnessFade)
{
    static PPtr<Material> plainSlot, rotatedSlot;
    Material* rotated = GetHiddenMaterial(rotatedSlot, "Hidden/Shadow-ScreenBlurRotated");
    // The rotated variant is preferred where the hardware supports it, and its radius is reduced
    // below.
    Material* blur = rotated != nullptr && rotated->GetShader()->IsSupported()
                         ? rotated
                         : GetHiddenMaterial(plainSlot, "Hidden/Shadow-ScreenBlur");
    if (blur == nullptr || collected == nullptr)
        return collected;
    if (blur == rotated)
        softness *= 0.8f;
    const ShadowParams& params = Params();
    // A far distance of zero or less would make the scales below infinite or negative, so 1 takes
    // its place.
    const float far = farPlane > 0.0f ? farPlane : 1.0f;
    GetGlobalProperties().SetVector(params.blurParams, Vector4f(0.2f / far, 4.0f * softnessFade / far, 0, 0));
    // The blur does its own averaging, so each sample should read one texel without blending in
    // its neighbours.
    collected->SetFilterMode(0);
    collected->ApplySettings();
    RenderTexture* blurred = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32);
    if (blurred == nullptr || (!blurred->IsCreated() && !blurred->Create()))
    {
        if (blurred != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(blurred);
        return collected;
    }
    RenderTexture::SetActive(blurred);
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);

    const Rectf& window = GetRenderManager().GetWindowRect();
    // The radius grows with the window's area, within limits: 640 by 480 gives 1, 800 by 600 gives
    // 1.56, and 1280 by 960 would give 4 but stops at 2.
    const float scale = std::clamp(window.width * window.height / (640.0f * 480.0f), 1.0f, 2.0f);
    const float radius = softness * scale;
    static const float kDisc[8][2] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                                      {0.59923f, -0.8811f},     {-0.288248f, -0.855525f}, {0.038728f, 0.890072f},
                                      {0.9541f, -0.130284f},    {-0.455428f, 0.317178f}};
    // The disc is scaled in texels and then by the texel size of the source, so the blur is
    // equally wide in both directions on a texture that is not square.
    for (int i = 0; i < 8; ++i)
        blur->SetColor(params.blurOffsets[i], ColorRGBAf(kDisc[i][0] * radius * collected->GetTexelSizeX(),
                                                         kDisc[i][1] * radius * collected->GetTexelSizeY(), 0, 0));
    blur->SetTexture(params.mainTex, collected);

    Matrix4x4f world(device.GetWorldMatrix()), view(device.GetViewMatrix()), projection(device.GetProjectionMatrix());
    const float white[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearColor, white, 1.0f, 0);
    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    // Maps the square from 0 to 1 onto the whole target, which lets the quad be drawn in unit
    // coordinates.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    if (blur->SetPass(0, 0) != nullptr)
        DrawFullScreenQuad(false, 1.0f, 1.0f);
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    // Released only after the draw, because the blur material reads it as its source.
    GetRenderBufferManager().ReleaseTempBuffer(collected);
    device.SetWireframe(wireframe);
    return blurred;
}
