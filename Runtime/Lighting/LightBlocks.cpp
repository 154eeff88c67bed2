/*
 * Chooses how each light reaches an object, packs the choice into a byte buffer, and later turns a
 * packed block into shader values or device lights. BuildForwardLightBlock sorts the lights, sends
 * each to the main, pixel, vertex or harmonics share, softens the borders between shares, and
 * writes the header last. BuildVertexLightBlock packs a plain sorted list. A block is a header
 * followed by ActiveLight pointers, so the ActiveLights must outlive it. Blocks are named by byte
 * offset, because any append may move the buffer. SetupForwardBaseLights and SetupVertexLights
 * read the results when drawing.
 */
#include "Runtime/Lighting/LightBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingShaderParams.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Four, because SetupForwardBaseLights packs one coordinate of all the vertex lights into a single
// four-component shader vector.
constexpr int kMaxForwardVertexLights = 4;
// Upper bound on a vertex-lit block's list even where the device reports more lights.
constexpr int kMaxVertexLitLights = 8;

// Returns an offset rather than a pointer: growing can move the storage, and an offset stays good
// across later appends.
size_t AppendBytes(LightBlockBuffer& buffer, size_t bytes)
{
    // Every appended byte is written by the caller; zeroing them one by one cost more than the block.
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + bytes);
    return offset;
}

// The reference holds only until the next append to the buffer; fetch it again after adding
// lights.
ForwardLightBlock& ForwardAt(LightBlockBuffer& buffer, size_t offset)
{
    return *reinterpret_cast<ForwardLightBlock*>(buffer.data() + offset);
}

// Stores the pointer itself, not a copy of the light. The append comes first because data() may
// change with it.
void AppendLight(LightBlockBuffer& buffer, const ActiveLight* light)
{
    const size_t at = AppendBytes(buffer, sizeof(const ActiveLight*));
    std::memcpy(buffer.data() + at, &light, sizeof(light));
}

// The sorted list and its keys live in temporary memory for one block.
struct SortedLights
{
    DynamicArray<LightSortEntry> entries{kMemTempAlloc};

    SortedLights(const int* indices, int n, const ActiveLights& active, const Vector3f& position)
    {
        entries.resize(size_t(n));
        if (n > 0)
            SortLightsByImportance(entries.data(), indices, n, active, position);
    }
    float Key(int i) const { return entries[size_t(i)].key; }
};

// Fade of entry k by where its key lies between its neighbours, which must both exist (1 <= k <= n
// - 2). Keys 10, 6, 2 give 4 / 8.001, about 0.5. As the key nears that of the entry behind it the
// result goes to 0, so two lights can trade places without a visible jump. The 0.001 keeps three
// equal keys from dividing by zero; they give 0.
float BorderFade(const SortedLights& sorted, int k)
{
    const float d = sorted.Key(k - 1) - sorted.Key(k + 1);
    return std::clamp((sorted.Key(k) - sorted.Key(k + 1)) / (d + 0.001f), 0.0f, 1.0f);
}

Vector3f BoxCenter(const LightNodeInfo& node) { return node.worldAABB.m_Center; }

// Callers may use probes only when this returns true: a probe set without tetrahedra leaves the
// pointer set but returns false.
bool UsesLightProbes(const LightNodeInfo& node, LightProbes*& probes)
{
    probes = nullptr;
    if (node.rendererKind == 9 || !node.useLightProbes)
        return false;
    probes = GetLightProbes();
    return probes != nullptr && probes->GetTetrahedraCount() > 0;
}

int MaxDeviceVertexLights() { return gGraphicsCaps.maxLights; }

// A forward block being filled: the sorted lights, the lights picked so far and the harmonics.
struct ForwardBlockFill
{
    LightBlockBuffer& buffer;
    size_t offset;
    const ActiveLights& activeLights;
    const SortedLights& sorted;
    const LightNodeInfo& node;
    int n;
    bool lightmapped;
    // Harmonics are summed here, three channels per coefficient, and copied to the header at the
    // end, so appends cannot disturb them.
    float sh[27] = {};
    const ActiveLight* mainLight = nullptr;
    // limitEntry is an index into the sorted list, not into the picked pixel lights; -1 means that
    // no fadeable light filled the pixel budget.
    int additive = 0, vertex = 0, limitEntry = -1;

    const ActiveLight& LightAt(int i) const { return activeLights.lights[size_t(sorted.entries[size_t(i)].index)]; }
};

// The view's main light, when it lights this layer without a cookie and the probes do not already
// carry it.
const ActiveLight* ViewMainLight(const ActiveLights& activeLights, const LightNodeInfo& node, bool usesLightProbes,
                                 bool dualLightmaps)
{
    // Shifting by 32 or more is undefined, so a layer out of range gets an empty mask and no main
    // light.
    const uint32_t layerBit = node.layer >= 0 && node.layer < 32 ? 1u << node.layer : 0u;
    if (!activeLights.hasMainLight || activeLights.lights.empty())
        return nullptr;
    const ActiveLight& first = activeLights.lights[0];
    if ((first.cullingMask & layerBit) != 0 && !first.hasCookie &&
        !(usesLightProbes && !dualLightmaps && first.lightmapMode == kLightmappingAuto))
        return &first;
    return nullptr;
}

// Each light in order of importance becomes the main light, a pixel light, a vertex light or part of
// the harmonics.
void PickForwardLights(ForwardBlockFill& fill, int pixelLightCount, bool allLightsInBasePass)
{
    for (int i = 0; i < fill.n; ++i)
    {
        const ActiveLight& a = fill.LightAt(i);
        const bool realtimeOnLightmapped = fill.lightmapped && a.lightmapMode == kLightmappingRealtimeOnly;
        // The view's main light was taken before the loop and is recognised by address, so it is
        // not counted twice. A realtime-only light on a lightmapped object goes on to the choice
        // below.
        if (&a == &fill.activeLights.lights[0] && fill.mainLight != nullptr && !realtimeOnLightmapped)
            continue;
        // Only the first directional light to pass becomes the main light; later ones compete for
        // pixel slots or end in the harmonics.
        if (fill.mainLight == nullptr && a.type == kDirectionalLight && a.renderMode != kLightRenderNotImportant &&
            !a.hasCookie && !realtimeOnLightmapped)
        {
            fill.mainLight = &a;
            continue;
        }
        bool pixel;
        // Important lights ignore the budget but still use it up: with pixelLightCount 2 and two
        // important lights ahead, an automatic light gets no pixel slot. When all lights go in the
        // base pass there are no pixel lights at all.
        if (a.renderMode == kLightRenderImportant)
            pixel = !allLightsInBasePass;
        else if (a.renderMode == kLightRenderNotImportant)
            pixel = false;
        else
            pixel = fill.additive < pixelLightCount && !allLightsInBasePass;

        if (pixel)
        {
            AppendLight(fill.buffer, &a);
            ++fill.additive;
            // Remembers the light that exactly fills the budget, as it is the one to fade. An
            // important light is left out, since it must stay fully per pixel.
            if (fill.additive == pixelLightCount && a.renderMode != kLightRenderImportant)
                fill.limitEntry = i;
        }
        else if (!fill.lightmapped)
        {
            // Vertex slots carry a position, which a directional light lacks, so it goes into the
            // harmonics, as does every light after the fourth vertex light. On a lightmapped
            // object the lights not chosen per pixel are dropped instead.
            if (a.type == kDirectionalLight || fill.vertex == kMaxForwardVertexLights)
                AddLightToSH(fill.node, *a.light, fill.sh, 1.0f);
            else
            {
                AppendLight(fill.buffer, &a);
                ++fill.vertex;
            }
        }
    }
}

// Fades the last pixel light into the first vertex light (or into the harmonics for a directional);
// returns the pixel light's fade and sets `k` to the last vertex light's entry.
float FadeAtPixelLimit(ForwardBlockFill& fill, int& k)
{
    const SortedLights& sorted = fill.sorted;
    const int limitEntry = fill.limitEntry, n = fill.n;
    k = fill.additive + fill.vertex - 1;
    // Fading needs an entry on both sides of the limit. A key gap of 1000 or more between those
    // neighbours also turns it off, and the light keeps full strength.
    if (!(limitEntry >= 1 && limitEntry < n - 1 && sorted.Key(limitEntry - 1) - sorted.Key(limitEntry + 1) < 1000.0f))
        return 1.0f;
    const float f = BorderFade(sorted, limitEntry);
    // A lightmapped block has no vertex lights or light harmonics to take the remainder, so the
    // pixel light just fades.
    if (fill.lightmapped)
        return f;
    const ActiveLight& limit = fill.LightAt(limitEntry);
    // The harmonics receive what the pixel pass gives up: a fade of 0.25 puts 0.75 of the light
    // here.
    if (limit.type == kDirectionalLight)
        AddLightToSH(fill.node, *limit.light, fill.sh, 1.0f - f);
    else
    {
        const int additive = fill.additive, vertex = fill.vertex;
        // Room for one more pointer is made before the list address is taken, as the append may
        // move the buffer.
        AppendBytes(fill.buffer, sizeof(const ActiveLight*));
        const ActiveLight** lights =
            reinterpret_cast<const ActiveLight**>(fill.buffer.data() + fill.offset + sizeof(ForwardLightBlock));
        // Opens a gap after the pixel lights and repeats the last of them there, so it is drawn in
        // both shares. With two of each, P0 P1 V0 V1 becomes P0 P1 P1 V0 V1.
        std::memmove(lights + additive + 1, lights + additive, size_t(vertex) * sizeof(const ActiveLight*));
        lights[additive] = lights[additive - 1];
        // With four vertex lights already, the repeated one pushes the last past the count. Its
        // pointer stays in the buffer unread, and k steps back to the light that is now last.
        if (vertex >= kMaxForwardVertexLights)
            k = additive + vertex - 2;
        fill.vertex = std::min(vertex + 1, kMaxForwardVertexLights);
    }
    return f;
}

// Adds to the sums already in sh, so ambient and faded lights are kept. The probes are sampled at
// the node's own probe position if it has one, otherwise at the centre of its box.
void AddProbeHarmonics(const LightNodeInfo& node, LightProbes& probes, float sh[27])
{
    const Vector3f position = node.hasLightProbePosition ? node.lightProbePosition : BoxCenter(node);
    float coefficients[27];
    float weights[4];
    int tetrahedron = -1, steps = 0;
    probes.GetInterpolatedLightProbe(position, node.lightProbeTetrahedron, coefficients, tetrahedron, weights, steps);
    for (int i = 0; i < 27; ++i)
        sh[i] += coefficients[i];
}
} // namespace

size_t BuildForwardLightBlock(LightBlockBuffer& buffer, const int* indices, int count, const ActiveLights& activeLights,
                              const LightNodeInfo& node, bool lightmapped, bool dualLightmaps, bool vertexLit,
                              int pixelLightCount, bool allLightsInBasePass, const ColorRGBAf& ambient)
{
    LightProbes* probes = nullptr;
    const bool usesLightProbes = UsesLightProbes(node, probes);

    int n = count;
    if (!vertexLit)
    {
        // Counting stops at the first off-screen light, so the index list must hold such lights at
        // its end. Vertex-lit objects use the whole list.
        n = 0;
        while (n < count && !activeLights.lights[size_t(indices[n])].offScreen)
            ++n;
    }
    const SortedLights sorted(indices, n, activeLights, BoxCenter(node));

    const size_t offset = AppendBytes(buffer, sizeof(ForwardLightBlock));
    {
        // The header gets valid defaults at once because the vertex-lit path returns early and
        // fills in only the count. The scope ends the reference before any append can invalidate
        // it.
        ForwardLightBlock& header = ForwardAt(buffer, offset);
        std::memset(header.sh, 0, sizeof(header.sh));
        header.mainLight = nullptr;
        header.additiveLightCount = 0;
        header.vertexLightCount = 0;
        header.lastAdditiveFade = 1.0f;
        header.lastVertexFade = 1.0f;
    }
    ForwardBlockFill fill{buffer, offset, activeLights, sorted, node, n, lightmapped};

    if (vertexLit)
    {
        // A vertex-lit block has no main light, pixel lights or harmonics; the most important
        // lights are taken up to the lower of the two limits.
        const int m = std::min({n, MaxDeviceVertexLights(), kMaxVertexLitLights});
        for (int i = 0; i < m; ++i)
            AppendLight(buffer, &fill.LightAt(i));
        ForwardAt(buffer, offset).vertexLightCount = std::max(m, 0);
        return offset;
    }

    fill.mainLight = ViewMainLight(activeLights, node, usesLightProbes, dualLightmaps);
    // The factor is 2·sqrt(pi), the inverse of f1 in SetSHConstants, so ambient comes through
    // unchanged: 0.2 is stored as about 0.709 and returns as 0.2 in the constant term.
    fill.sh[0] = ambient.r * 3.5449077f;
    fill.sh[1] = ambient.g * 3.5449077f;
    fill.sh[2] = ambient.b * 3.5449077f;
    PickForwardLights(fill, pixelLightCount, allLightsInBasePass);
    int k = 0;
    // Must run before the vertex fade below, since it can add a vertex light and decides which
    // entry k is the last.
    const float lastAdditiveFade = FadeAtPixelLimit(fill, k);
    float lastVertexFade = 1.0f;
    if (fill.vertex >= 1 && k >= 1 && k < n - 1 && sorted.Key(k - 1) - sorted.Key(k + 1) < 1000.0f)
        lastVertexFade = BorderFade(sorted, k);
    if (usesLightProbes)
        AddProbeHarmonics(node, *probes, fill.sh);

    // Fetched anew, because the lights appended since the header was created may have moved the
    // buffer.
    ForwardLightBlock& block = ForwardAt(buffer, offset);
    std::memcpy(block.sh, fill.sh, sizeof(fill.sh));
    block.mainLight = fill.mainLight;
    block.additiveLightCount = fill.additive;
    block.vertexLightCount = fill.vertex;
    block.lastAdditiveFade = lastAdditiveFade;
    block.lastVertexFade = lastVertexFade;
    return offset;
}

size_t BuildVertexLightBlock(LightBlockBuffer& buffer, const int* indices, int count, const ActiveLights& activeLights,
                             const LightNodeInfo& node)
{
    const SortedLights sorted(indices, count, activeLights, BoxCenter(node));
    const int m = std::max(0, std::min({count, MaxDeviceVertexLights(), kMaxVertexLitLights}));
    const size_t offset = AppendBytes(buffer, sizeof(VertexLightBlock));
    for (int i = 0; i < m; ++i)
        AppendLight(buffer, &activeLights.lights[size_t(sorted.entries[size_t(i)].index)]);
    // Taken after the loop for the same reason: the appends may have moved the block.
    VertexLightBlock& block = *reinterpret_cast<VertexLightBlock*>(buffer.data() + offset);
    block.count = m;
    block.padding = 0;
    return offset;
}

// Projects one light onto nine basis functions for the whole object, as if it arrived from a
// single direction d, which points from the object to the light. Results are added to sh, scaled
// by weight.
void AddLightToSH(const LightNodeInfo& node, const Light& light, float sh[27], float weight)
{
    Vector3f d(0, 0, 0);
    float intensity = light.m_Intensity;
    if (light.m_Type == kDirectionalLight)
        d = -light.GetWorldForward();
    else
    {
        const Vector3f w = light.GetWorldPosition() - BoxCenter(node);
        const float length = Magnitude(w);
        // A light at the box centre has no direction; d stays zero, which avoids a division by
        // zero and leaves the linear terms empty.
        if (length > 0.00001f)
            d = w / length;
        const float invScale = node.inverseScale != 0.0f ? node.inverseScale : 1.0f;
        // Squared half diagonal of the box, brought to world size by dividing by the inverse
        // scale; an inverse scale of 0 counts as 1.
        const float r2 = SqrMagnitude(node.localAABB.m_Extent / invScale);
        const float range2 = light.m_Range * light.m_Range;
        // An object larger than the light's reach gets only a part of it: range 5 against a radius
        // of 10 scales the intensity by 25 / 100.
        if (r2 > range2)
            intensity *= range2 / r2;
        // The distance is never taken as less than the object's radius, so a light inside a large
        // object does not light all of it at full strength.
        intensity *= GetAttenuationForSquaredDistance(light, std::max(SqrMagnitude(w), r2));
    }
    const ColorRGBAf c = ToActiveColorSpace(light.m_Color);
    const float s = intensity * 2.0f * weight * 2.9567931f;
    const float x = d.x, y = d.y, z = d.z;
    // Real spherical harmonics of bands 0 to 2, in the order 1, y, z, x, xy, yz, z², xz, x² - y².
    // SetSHConstants depends on this order and on the minus signs.
    const float basis[9] = {0.282095f,
                            -0.488603f * y,
                            0.488603f * z,
                            -0.488603f * x,
                            1.092548f * x * y,
                            -1.092548f * y * z,
                            0.946175f * (z * z - 1.0f / 3.0f),
                            -1.092548f * x * z,
                            0.546274f * (x * x - y * y)};
    for (int j = 0; j < 9; ++j)
    {
        sh[3 * j + 0] += c.r * s * basis[j];
        sh[3 * j + 1] += c.g * s * basis[j];
        sh[3 * j + 2] += c.b * s * basis[j];
    }
}

void SetSHConstants(const float sh[27])
{
    const float sqrtPi = 1.7724539f;
    const float f0 = std::sqrt(3.0f) / (3.0f * sqrtPi);
    const float f1 = 1.0f / (2.0f * sqrtPi);
    const float f2 = std::sqrt(5.0f) / (16.0f * sqrtPi);
    const float f3 = std::sqrt(15.0f) / (8.0f * sqrtPi);
    const float f4 = 3.0f * std::sqrt(5.0f) / (16.0f * sqrtPi);
    const float f5 = std::sqrt(15.0f) / (16.0f * sqrtPi);
    (void)f4;
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    const LightingShaderParams& p = LightingParams();
    const int a[3] = {p.shAr, p.shAg, p.shAb};
    const int b[3] = {p.shBr, p.shBg, p.shBb};
    auto c = [sh](int k, int channel) { return sh[3 * k + channel]; };
    for (int ch = 0; ch < 3; ++ch)
    {
        // The minus signs cancel those of the basis in AddLightToSH. The z² function has the form
        // 3z² - 1: its constant part is folded into w here, and the 3z² part goes into the second
        // vector.
        values.SetVector(a[ch], -f0 * c(3, ch), -f0 * c(1, ch), f0 * c(2, ch), f1 * c(0, ch) - f2 * c(6, ch));
        values.SetVector(b[ch], f3 * c(4, ch), -f3 * c(5, ch), 3.0f * f2 * c(6, ch), -f3 * c(7, ch));
    }
    values.SetVector(p.shC, f5 * c(8, 0), f5 * c(8, 1), f5 * c(8, 2), 1.0f);
}

void SetupForwardBaseLights(const ForwardLightBlock& block)
{
    SetSHConstants(block.sh);
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    const LightingShaderParams& p = LightingParams();

    const int v = std::min(block.vertexLightCount, kMaxForwardVertexLights);
    // Unused slots keep black and an attenuation of 1, because all four components are uploaded
    // whatever the count.
    float posX[4] = {0, 0, 0, 0}, posY[4] = {0, 0, 0, 0}, posZ[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
    ColorRGBAf colors[4] = {ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0)};
    const ActiveLight* const* vertexLights = block.GetVertexLights();
    for (int i = 0; i < v; ++i)
    {
        const Light& light = *vertexLights[i]->light;
        float f = 1.0f;
        // A light that FadeAtPixelLimit placed in both lists gets its remainder here: 0.7 per
        // pixel leaves 0.3 per vertex. This case goes first, so with a single vertex light the
        // last-light fade is not applied on top.
        if (i == 0 && block.lastAdditiveFade != 1.0f)
            f = 1.0f - block.lastAdditiveFade;
        else if (i == v - 1)
            f = block.lastVertexFade;
        const ColorRGBAf c = ToActiveColorSpace(light.m_Color);
        const float s = 2.0f * light.m_Intensity * f;
        colors[i] = ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
        posX[i] = light.GetWorldPosition().x;
        posY[i] = light.GetWorldPosition().y;
        posZ[i] = light.GetWorldPosition().z;
        atten[i] = QuadAttenuationFromRange(light.m_Range);
    }
    ShaderKeywordMask& keywords = GetGlobalShaderKeywordMask();
    if (v > 0)
    {
        values.SetVector(p.lightPosX0, posX[0], posX[1], posX[2], posX[3]);
        values.SetVector(p.lightPosY0, posY[0], posY[1], posY[2], posY[3]);
        values.SetVector(p.lightPosZ0, posZ[0], posZ[1], posZ[2], posZ[3]);
        values.SetVector(p.lightAtten0, atten[0], atten[1], atten[2], atten[3]);
        for (int i = 0; i < 4; ++i)
            values.SetVector(p.vertexLightColor[i], colors[i].r, colors[i].g, colors[i].b, colors[i].a);
        keywords.Enable(p.vertexLightOn);
    }
    else
        keywords.Disable(p.vertexLightOn);

    // Only the colour is cleared; the direction, matrix and light keyword keep the values last
    // set.
    if (block.mainLight == nullptr)
    {
        values.SetVector(p.lightColor0, 0, 0, 0, 0);
        return;
    }
    const Light& main = *block.mainLight->light;
    const Vector3f forward = main.GetWorldForward();
    // Points towards the light, with w = 0 to mark a direction rather than a position.
    values.SetVector(p.worldSpaceLightPos0, -forward.x, -forward.y, -forward.z, 0.0f);
    main.GetLightMatrix(main.GetWorldToLocalMatrix(), values.GetMatrix(p.lightMatrix0));
    main.SetLightKeyword();
    main.SetPropsToShaders(1.0f);
}

void SetupVertexLights(int count, const ActiveLight* const* lights)
{
    // Limited by the device alone, and a negative count is treated as none. Unlike the forward
    // path, each light uses the fade stored in its ActiveLight.
    const int n = std::max(0, std::min(count, MaxDeviceVertexLights()));
    for (int i = 0; i < n; ++i)
        lights[i]->light->SetupVertexLight(i, lights[i]->fade);
    GetGfxDevice().DisableLights(n);
}
