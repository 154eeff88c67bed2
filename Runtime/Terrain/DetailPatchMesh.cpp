/*
 * Builds the mesh of one detail patch for one render mode in two passes over the same layers and
 * texels. The first pass adds up vertices and indices; the second writes the vertex channels in
 * place and gathers the indices. The second does not check its writes against the totals, so both
 * must reach the same object count at each texel, which is why they share the layer walk, the
 * budget and the dither. The random generator is reseeded at each filled texel, so placement does
 * not depend on which patches were built before. Positions are relative to the terrain's origin.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kHideAndDontSave = 13;

// The 8 x 8 ordered-dither index matrix.
constexpr uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// The objects a texel gets: its count at the density, dithered so that fractions fill the texels of each
// 8 x 8 block in a fixed order.
inline int DitheredCount(int value, float density, int x, int y)
{
    const float dither = float(kBayer[y & 7][x & 7] + 1);
    // The offset added before truncation runs from 0.5/64 to 63.5/64, so a whole product is kept
    // as it is. A count of 3 at density 0.5 gives 1.5: dither values 1 to 32 truncate to 1, and 33
    // to 64 reach 2. At a density of at most 1 the result never exceeds value, which the vertex
    // budget relies on.
    return int(float(value) * density + (dither - 0.5f) * 0.015625f);
}

// What a texel may still hold: its byte, lowered to what fits under the vertex budget.
inline int BudgetedValue(int value, uint32_t vertexTotal, uint32_t prototypeVertices)
{
    // Division rounds down, so an object that fits only in part is left out: with 49990 vertices
    // placed and 4 per object, 10 / 4 leaves room for 2. The divisor is not zero because
    // ForEachLayer passes over prototypes without vertices.
    const int room = (int(DetailDatabase::kMaxPatchVertices) - int(vertexTotal)) / int(prototypeVertices);
    return std::min(value, room);
}

inline ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    // Clamping comes before the cast, as a blended colour can leave 0 to 1; adding 0.5 rounds to
    // the nearest step, so 0.5 becomes 128.
    auto channel = [](float v) { return uint8_t(int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// healthy * s + dry * (1 - s), channel by channel.
inline ColorRGBAf Mix(const ColorRGBAf& healthy, const ColorRGBAf& dry, float s)
{
    return ColorRGBAf(healthy.r * s + dry.r * (1 - s), healthy.g * s + dry.g * (1 - s), healthy.b * s + dry.b * (1 - s),
                      healthy.a * s + dry.a * (1 - s));
}

inline ColorRGBA32 Tint(const ColorRGBA32& source, const ColorRGBA32& tint)
{
    // The + 1 lets a tint of 255 keep the source exactly (256 * source >> 8), while a tint of 127
    // turns 200 into 100.
    return ColorRGBA32(uint8_t(((tint.r + 1) * source.r) >> 8), uint8_t(((tint.g + 1) * source.g) >> 8),
                       uint8_t(((tint.b + 1) * source.b) >> 8), uint8_t(((tint.a + 1) * source.a) >> 8));
}

// The layers of the patch drawn in the mode, with the prototype each draws.
template<class Visit>
void ForEachLayer(const DynamicArray<DetailPrototype>& prototypes, const DetailPatch& patch, int renderMode,
                  int samples, Visit&& visit)
{
    if (samples < 1)
        return;
    const size_t block = size_t(samples) * size_t(samples);
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const size_t index = patch.layerIndices[k];
        // A layer that names a missing prototype or whose counts are cut short is skipped, so
        // visitors can read their whole block unchecked. k stays the position in the stored list,
        // which keeps later layers lined up with their own counts.
        if (index >= prototypes.size() || (k + 1) * block > patch.numberOfObjects.size())
            continue;
        const DetailPrototype& prototype = prototypes[index];
        if (prototype.renderMode != renderMode || prototype.vertices.empty())
            continue;
        visit(k, prototype);
    }
}

// The patch mesh's channels, every vertex written in place through their strides.
struct PatchStreams
{
    uint8_t* positions;
    uint8_t* normals;
    uint8_t* colors;
    uint8_t* uv0;
    uint8_t* uv1;
    uint8_t* tangents;
    size_t positionStride, normalStride, colorStride, uv0Stride, uv1Stride, tangentStride = 0;

    template<class T>
    static T& At(uint8_t* base, size_t stride, uint32_t i)
    {
        return *reinterpret_cast<T*>(base + size_t(i) * stride);
    }

    // The uvs and tinted colours of one object's vertices from V on.
    void WriteShared(uint32_t V, const DetailPrototype& P, const Vector2f& normalized, ColorRGBA32 tint) const
    {
        for (uint32_t i = 0; i < uint32_t(P.vertices.size()); ++i)
        {
            At<Vector2f>(uv1, uv1Stride, V + i) = normalized;
            At<Vector2f>(uv0, uv0Stride, V + i) = P.uvs[i];
            At<ColorRGBA32>(colors, colorStride, V + i) = Tint(P.colors[i], tint);
        }
    }

    // A billboard's vertices all at its foot; its corners, h high and b either side, go in the tangents.
    void WriteBillboard(uint32_t V, uint32_t vertexCount, const Vector3f& position, const Vector3f& normal, float h,
                        float b) const
    {
        const Vector4f corners[4] = {{-b, 0, 0, 0}, {-b, h, 0, 0}, {b, h, 0, 0}, {b, 0, 0, 0}};
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            At<Vector3f>(positions, positionStride, V + i) = position;
            At<Vector3f>(normals, normalStride, V + i) = normal;
            // Corners go by vertex number: lower left, upper left, upper right, lower right, so a
            // billboard prototype's uvs and triangles have to follow that order. Vertices past the
            // fourth get a zero offset.
            At<Vector4f>(tangents, tangentStride, V + i) = i < 4 ? corners[i] : Vector4f(0, 0, 0, 0);
        }
    }

    // A mesh object's vertices placed by its matrix; lit ones keep their own normals turned, the others
    // take the ground's.
    void WriteMesh(uint32_t V, const DetailPrototype& P, const Matrix4x4f& matrix, const Quaternionf& rotation, bool lit,
                   const Vector3f& groundNormal) const
    {
        for (uint32_t i = 0; i < uint32_t(P.vertices.size()); ++i)
        {
            At<Vector3f>(positions, positionStride, V + i) = matrix.MultiplyPoint3(P.vertices[i]);
            At<Vector3f>(normals, normalStride, V + i) =
                lit ? RotateVectorByQuat(rotation, i < P.normals.size() ? P.normals[i] : Vector3f(0, 1, 0)) : groundNormal;
        }
    }
};

// Call this after ResizeVertices: the pointers lead into the mesh's vertex storage, and resizing
// it again would leave them stale.
PatchStreams OpenPatchStreams(Mesh& mesh, bool billboard)
{
    VertexData& data = mesh.GetVertexData();
    PatchStreams s;
    s.positions = reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector3f>(kVertexChannelPosition, s.positionStride));
    s.normals = reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector3f>(kVertexChannelNormal, s.normalStride));
    s.colors = reinterpret_cast<uint8_t*>(data.GetChannelAs<ColorRGBA32>(kVertexChannelColor, s.colorStride));
    s.uv0 = reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector2f>(kVertexChannelTexCoord0, s.uv0Stride));
    s.uv1 = reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector2f>(kVertexChannelTexCoord1, s.uv1Stride));
    s.tangents =
        billboard ? reinterpret_cast<uint8_t*>(data.GetChannelAs<Vector4f>(kVertexChannelTangent, s.tangentStride)) : nullptr;
    return s;
}

// Every vertex of a billboard sits at its foot: the bounds reach up and out to its size.
void GrowBillboardBounds(Mesh& mesh, float W, float H)
{
    AABB bounds = mesh.GetBounds();
    const float reach = std::max(W, H);
    // Raising the centre and the extent by half of H keeps the bottom where it was and lifts the
    // top by H: for H = 2 both grow by 1. Sideways the larger of W and H is used, which leaves
    // room for a quad whose height leans over.
    bounds.m_Center.y += 0.5f * H;
    bounds.m_Extent += Vector3f(reach, 0.5f * H, reach);
    mesh.SetBounds(bounds);
}
} // namespace

// The count follows the fill's own rule texel by texel (the budget applied to each texel's byte before
// the density), so the arrays are sized for exactly what the fill places.
DetailPatchGeometry DetailDatabase::CountPatchGeometry(const DetailPatch& patch, int renderMode, float density) const
{
    DetailPatchGeometry totals;
    const int samples = m_PatchSamples;
    ForEachLayer(m_DetailPrototypes, patch, renderMode, samples, [&](size_t k, const DetailPrototype& prototype) {
        const uint32_t vertexCount = uint32_t(prototype.vertices.size());
        const uint32_t indexCount = uint32_t(prototype.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + k * size_t(samples) * size_t(samples);
        for (int y = 0; y < samples; ++y)
            for (int x = 0; x < samples; ++x)
            {
                const int v = counts[y * samples + x];
                if (v == 0)
                    continue;
                // totals.vertices covers the earlier layers and texels too, just as V does in
                // FillPatchMesh at this same texel, so the budget is spent in the same order.
                const int n = DitheredCount(BudgetedValue(v, totals.vertices, vertexCount), density, x, y);
                if (n < 1)
                    continue;
                totals.vertices += uint32_t(n) * vertexCount;
                totals.indices += uint32_t(n) * indexCount;
            }
    });
    return totals;
}

Mesh* DetailDatabase::CreatePatchMesh(int patchX, int patchY, const Vector3f& terrainSize, int renderMode, float density)
{
    if (patchX < 0 || patchY < 0 || patchX >= m_PatchCount || patchY >= m_PatchCount)
        return nullptr;
    const DetailPatch& patch = m_Patches[size_t(patchX + patchY * m_PatchCount)];
    const DetailPatchGeometry totals = CountPatchGeometry(patch, renderMode, density);
    if (totals.vertices == 0 || totals.indices == 0)
        return nullptr;
    Mesh* mesh = NewMeshObject();
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(kHideAndDontSave);
    FillPatchMesh(*mesh, patchX, patchY, terrainSize, renderMode, density, totals);
    return mesh;
}

// The totals must come from CountPatchGeometry for the same patch, mode and density, with the
// patch and prototypes unchanged in between. The patch coordinates are not checked here.
void DetailDatabase::FillPatchMesh(Mesh& mesh, int px, int py, const Vector3f& size, int renderMode, float density,
                                   const DetailPatchGeometry& totals)
{
    const DetailPatch& patch = m_Patches[size_t(px + py * m_PatchCount)];
    const int samples = m_PatchSamples;
    const bool billboard = renderMode == kDetailBillboard;
    uint32_t channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelColor) |
                        (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTexCoord1);
    if (billboard)
        channels |= 1u << kVertexChannelTangent;
    mesh.Clear(true);
    mesh.ResizeVertices(totals.vertices, channels, mesh.GetStreamsLayout(), mesh.GetChannelsLayout());
    const PatchStreams streams = OpenPatchStreams(mesh, billboard);

    DynamicArray<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(totals.indices);
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const float N = float(m_PatchCount * samples);
    const float patchCount = float(m_PatchCount);
    uint32_t V = 0, I = 0;
    float H = 0, W = 0;
    ForEachLayer(m_DetailPrototypes, patch, renderMode, samples, [&](size_t k, const DetailPrototype& P) {
        const uint32_t vertexCount = uint32_t(P.vertices.size());
        const uint32_t indexCount = uint32_t(P.triangles.size());
        for (int y = 0; y < samples; ++y)
            for (int x = 0; x < samples; ++x)
            {
                // With 8 samples, layer 1, y = 2, x = 3 is (8 + 2) * 8 + 3 = 83. The number also
                // feeds the seed, so the layers of a patch get different seeds.
                const size_t element = (k * size_t(samples) + size_t(y)) * size_t(samples) + size_t(x);
                const int v = patch.numberOfObjects[element];
                if (v == 0)
                    continue;
                const int count = DitheredCount(BudgetedValue(v, V, vertexCount), density, x, y);
                // Seeding before the first draw makes the sequence of objects independent of the
                // density: a lower one drops objects from the end of the texel's run and leaves
                // the others where they were. Changing the formula, or the order of the draws
                // below, moves the objects.
                m_Random.Seed((uint32_t(px) * uint32_t(m_PatchCount) + uint32_t(py)) * 1013u + uint32_t(element));
                for (int object = 0; object < count; ++object)
                {
                    const float r1 = m_Random.NextFloat();
                    const float r2 = m_Random.NextFloat();
                    // Patch, texel and random part add up to a fraction of the terrain: with 4
                    // patches of 8 samples, px = 1, x = 3 and r1 = 0.5 give 0.25 + 3/32 + 0.5/32 =
                    // 0.359375.
                    const float u = float(px) / patchCount + float(x) / N + r1 / N;
                    const float w = float(py) / patchCount + float(y) / N + r2 / N;
                    const Vector3f position(u * size.x, heightmap.GetInterpolatedHeight(u, w), w * size.z);
                    // s is 0 at a noise of -0.69 and 1 at 0.793, with no clamp, and it drives
                    // colour and size together: s = 1 is the healthy colour at the maximum size.
                    const float s = (PerlinNoise(position.x * P.noiseSpread, position.z * P.noiseSpread) + 0.69f) / 1.483f;
                    const ColorRGBA32 tint = ToColor32(Mix(P.healthyColor, P.dryColor, s));
                    const Vector2f normalized(u, w);
                    streams.WriteShared(V, P, normalized, tint);
                    if (billboard)
                    {
                        const float h = P.minHeight + (P.maxHeight - P.minHeight) * s;
                        const float b = 0.5f * P.minWidth + 0.5f * (P.maxWidth - P.minWidth) * s;
                        H = std::max(H, h);
                        W = std::max(W, b);
                        const Vector3f normal = heightmap.GetInterpolatedNormal(u, w);
                        streams.WriteBillboard(V, vertexCount, position, normal, h, b);
                    }
                    else
                    {
                        const float angle = m_Random.NextFloat() * 6.2831855f;
                        const Quaternionf rotation(0, std::sin(angle / 2), 0, std::cos(angle / 2));
                        const float sx = P.minWidth * (1 - s) + P.maxWidth * s;
                        const Vector3f scale(sx, P.minHeight * (1 - s) + P.maxHeight * s, sx);
                        Matrix4x4f matrix;
                        matrix.SetTRS(position, rotation, scale);
                        const bool lit = renderMode == kDetailMeshLit;
                        const Vector3f groundNormal = lit ? Vector3f(0, 1, 0) : heightmap.GetInterpolatedNormal(u, w);
                        streams.WriteMesh(V, P, matrix, rotation, lit, groundNormal);
                    }
                    // Prototype indices count from the object's own first vertex, so each is moved
                    // up by V; the vertex budget keeps the sum within 16 bits.
                    for (uint32_t i = 0; i < indexCount; ++i)
                        indices[I + i] = uint16_t(P.triangles[i] + V);
                    V += vertexCount;
                    I += indexCount;
                }
            }
    });
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices.data(), I, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
    // The recalculated bounds see only the billboards' feet, so growing them has to come after;
    // done earlier it would be overwritten. DetailRenderer culls with these bounds.
    mesh.RecalculateBounds();
    if (billboard)
        GrowBillboardBounds(mesh, W, H);
}
