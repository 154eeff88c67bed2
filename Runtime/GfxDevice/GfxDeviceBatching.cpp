/*
 * Merges many small draws into one, along two paths that share a lazily created state. On the
 * static path, meshes append their index ranges to a scratch array, and the end call sets one
 * matrix and issues one draw from the vertex buffer. On the dynamic path, the begin call borrows a
 * chunk, meshes or sprites are written into it already transformed and with rebased indices, and
 * the end call releases the chunk and draws it with an identity matrix. Mesh, sprite and end calls
 * outside an open batch draw nothing.
 */
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Threads/SystemTime.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"

// The device's static and dynamic batching: static batches concatenate index ranges of one vertex buffer
// into one indexed draw; dynamic batches transform vertices into a chunk of the dynamic buffer. Line
// strips are never merged: joining two strips would draw a line between them.

namespace
{
// Counted in indices, not bytes: 49152 indices, so the scratch array takes 98304 bytes.
const int kStaticBatchIndexCapacity = 0xC000;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Gathered between BeginStaticBatching and EndStaticBatching. The begin call resets every field
// except scratch, which stays allocated from one batch to the next.
struct StaticBatchState
{
    uint16_t* scratch = nullptr;
    ChannelBindings channels;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    int indexCount = 0;
    // Sum of the merged meshes' vertex counts, not the span they cover. Meshes at 100 with 50
    // vertices and at 300 with 20 give a total of 70 and a span from 100 up to, but not including,
    // 320.
    uint32_t vertexTotal = 0;
    int mergedDraws = 0;
    uint32_t firstVertex = 0xFFFFFFFFu;
    uint32_t endVertex = 0;
    uint64_t startTime = 0;
    bool inBatch = false;
};

// Cursors and totals for the borrowed chunk. They advance together, so vertices is both the amount
// written and the base index of the next mesh or sprite.
struct DynamicBatchState
{
    ChannelBindings channels;
    uint32_t channelMask = 0;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    int mergedDraws = 0;
    uint32_t stride = 0;
    uint64_t startTime = 0;
    // The chunk was lent: meshes and sprites have somewhere to go.
    bool open = false;
};

// A sprite's source vertex: position (3 floats) and uv (2 floats).
constexpr size_t kSpriteSourceVertexSize = 20;

// Quads map to a mode that draws triangles, because DynamicBatchMesh splits them as it writes. A
// line strip would fall to the triangle default, so it has to be refused before this is called.
DynamicVBO::RenderMode RenderModeFor(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStripDeprecated: return DynamicVBO::kDrawIndexedTriangleStrip;
    case kPrimitiveQuads: return DynamicVBO::kDrawIndexedTrianglesFromQuads;
    case kPrimitiveLines: return DynamicVBO::kDrawIndexedLines;
    case kPrimitivePoints: return DynamicVBO::kDrawIndexedPoints;
    default: return DynamicVBO::kDrawIndexedTriangles;
    }
}

// Writes the mesh's vertices into the chunk in the default layout of the mask: positions and normals
// transformed by the matrix, tangents' direction too (w kept), the other channels copied.
void TransformBatchVertices(const float matrix[16], const BatchVertexData& source, uint32_t firstVertex,
                            uint32_t vertexCount, uint32_t channelMask, uint32_t stride, uint8_t* out)
{
    const Matrix4x4f& m = *reinterpret_cast<const Matrix4x4f*>(matrix);
    // Grows by the size of each channel in the mask, in ascending channel order, which packs the
    // output without gaps. A channel outside the mask takes no space; one in the mask but absent
    // from the source keeps its space and is zeroed.
    uint32_t offset = 0;
    for (int channel = 0; channel < 6; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        uint32_t size = uint32_t(GetDefaultChannelByteSize(channel));
        const ChannelInfo* info = source.channels ? &source.channels[channel] : nullptr;
        bool present = info && info->dimension != 0 && source.data;
        const uint8_t* src = nullptr;
        uint32_t srcStride = 0;
        if (present)
        {
            const StreamInfo& stream = source.streams[info->stream];
            srcStride = stream.stride;
            src = source.data + stream.offset + info->offset + size_t(firstVertex) * srcStride;
        }
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            uint8_t* dst = out + size_t(v) * stride + offset;
            if (!present)
            {
                std::memset(dst, 0, size);
                continue;
            }
            const uint8_t* s = src + size_t(v) * srcStride;
            if (channel == kShaderChannelVertex || channel == kShaderChannelNormal || channel == kShaderChannelTangent)
            {
                Vector3f in;
                std::memcpy(&in, s, sizeof(in));
                Vector3f r = channel == kShaderChannelVertex ? m.MultiplyPoint3(in) : m.MultiplyVector3(in);
                std::memcpy(dst, &r, sizeof(r));
                if (channel == kShaderChannelTangent)
                    std::memcpy(dst + 12, s + 12, 4);
            }
            else
                std::memcpy(dst, s, size);
        }
        offset += size;
    }
}
}

namespace
{
#if defined(__SSE2__)
// A sprite vertex's world position from the matrix columns: the three sums in one register, each lane in
// the scalar order, so the positions are the same bit for bit. The fourth lane is garbage.
__attribute__((always_inline)) inline __m128 SpriteVertexPosition(__m128 c0, __m128 c1, __m128 c2, __m128 c3,
                                                                  const uint8_t* src)
{
    // The integer shuffle copies as it shuffles (the float one overwrites its source); lanes are moved
    // bit for bit either way.
    const __m128i xyzu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    // Lanes 0 to 2 are x, y and z, and lane 3 is u. The load takes 16 of the source vertex's 20
    // bytes, so it stays inside even the last vertex.
    const __m128 x = _mm_castsi128_ps(_mm_shuffle_epi32(xyzu, _MM_SHUFFLE(0, 0, 0, 0)));
    const __m128 y = _mm_castsi128_ps(_mm_shuffle_epi32(xyzu, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 z = _mm_castsi128_ps(_mm_shuffle_epi32(xyzu, _MM_SHUFFLE(2, 2, 2, 2)));
    // The grouping matters: float addition is not associative, so another order could change the
    // last bit and differ from the scalar path.
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
}

// One vertex of TransformSpriteVertices in the layout without normal and tangent (position, colour, uv:
// 24 bytes).
__attribute__((always_inline)) inline void WritePlainSpriteVertex(__m128 c0, __m128 c1, __m128 c2, __m128 c3,
                                                                  const uint8_t* src, uint8_t* dst, uint32_t color)
{
    // The fourth lane lands where the colour goes next.
    _mm_storeu_ps(reinterpret_cast<float*>(dst), SpriteVertexPosition(c0, c1, c2, c3, src));
    // Has to follow the position store, which has just put a stray float at offset 12.
    std::memcpy(dst + 12, &color, 4);
    std::memcpy(dst + 16, src + 12, 8);
}

// Steps the destination by a fixed 24 bytes, while the caller advances by the batch's stride. The
// two agree only when the mask holds exactly position, colour and one uv.
void WritePlainSpriteVertices(const float* matrix, const uint8_t* source, uint32_t vertexCount, uint8_t* destination,
                              uint32_t color)
{
    const __m128 c0 = _mm_loadu_ps(matrix), c1 = _mm_loadu_ps(matrix + 4), c2 = _mm_loadu_ps(matrix + 8),
                 c3 = _mm_loadu_ps(matrix + 12);
    if (vertexCount == 4)
    {
        // A quad, the common sprite, without a loop.
        WritePlainSpriteVertex(c0, c1, c2, c3, source, destination, color);
        WritePlainSpriteVertex(c0, c1, c2, c3, source + 20, destination + 24, color);
        WritePlainSpriteVertex(c0, c1, c2, c3, source + 40, destination + 48, color);
        WritePlainSpriteVertex(c0, c1, c2, c3, source + 60, destination + 72, color);
        return;
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        WritePlainSpriteVertex(c0, c1, c2, c3, source + size_t(v) * kSpriteSourceVertexSize,
                               destination + size_t(v) * 24, color);
}
#endif

// dst[i] = src[i] + base, wrapping at 16 bits like each index on its own.
__attribute__((always_inline)) inline void RebaseSpriteIndices(const uint16_t* src, uint32_t count, uint16_t* dst,
                                                              uint32_t base)
{
    // Each loop leaves i at the first index not yet done. Of 15 indices, the SIMD loops take eight
    // and then four, and the scalar loop takes the last three.
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i offset = _mm_set1_epi16(int16_t(uint16_t(base)));
    if (count == 6)
    {
        // A quad's two triangles: four indices in one go, then two.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)), offset));
        // Indices 4 and 5 travel as one 32-bit value but are added in separate 16-bit lanes, so an
        // overflow in the lower one does not carry into the upper.
        uint32_t last;
        std::memcpy(&last, src + 4, 4);
        last = uint32_t(_mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(int(last)), offset)));
        std::memcpy(dst + 4, &last, 4);
        return;
    }
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), offset));
    for (; i + 4 <= count; i += 4)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)), offset));
#endif
    for (; i < count; ++i)
        dst[i] = uint16_t(src[i] + base);
}
} // namespace

struct GfxDevice::BatchState
{
    StaticBatchState staticBatch;
    DynamicBatchState dynamicBatch;
};

// Creates the state on first use and returns the same object afterwards. Even a stray mesh or end
// call gets a state, whose default flags say that no batch is open.
GfxDevice::BatchState& GfxDevice::Batch()
{
    if (m_Batch == nullptr)
        m_Batch = new BatchState();
    return *m_Batch;
}

void GfxDevice::DeleteBatchState(BatchState* state)
{
    if (state == nullptr)
        return;
    // Freed by hand because scratch is a raw pointer that deleting the state would not release.
    if (state->staticBatch.scratch)
        ZANTH_FREE(kMemGfxDevice, state->staticBatch.scratch);
    delete state;
}

// Writes position, optional normal, colour, uv and optional tangent. The stride must cover what
// the flags add: 24 bytes with neither, 36 with a normal, 40 with a tangent, 52 with both.
void TransformSpriteVertices(const float matrix[16], const uint8_t* source, int vertexCount, uint8_t* destination,
                             uint32_t stride, uint32_t color, bool hasNormal, bool hasTangent)
{
    // Column-major: the point transform written out, so that the loop keeps the matrix in registers.
    const float m0 = matrix[0], m1 = matrix[1], m2 = matrix[2];
    const float m8 = matrix[8], m9 = matrix[9], m10 = matrix[10];
    // A sprite is flat, so one normal serves all its vertices: the negated third matrix column,
    // which is local -Z after the transform. The tangent is likewise the first column, local +X.
    // Neither is normalised, so both carry the matrix's scale.
    const float normal[3] = {-m8, -m9, -m10};
    const float tangent[4] = {m0, m1, m2, -1.0f};
#if defined(__SSE2__)
    const __m128 c0 = _mm_loadu_ps(matrix), c1 = _mm_loadu_ps(matrix + 4), c2 = _mm_loadu_ps(matrix + 8),
                 c3 = _mm_loadu_ps(matrix + 12);
#else
    const float m4 = matrix[4], m5 = matrix[5], m6 = matrix[6];
    const float m12 = matrix[12], m13 = matrix[13], m14 = matrix[14];
#endif
    for (int v = 0; v < vertexCount; ++v)
    {
        const uint8_t* src = source + size_t(v) * kSpriteSourceVertexSize;
        uint8_t* dst = destination + size_t(v) * stride;
        float in[5];
        std::memcpy(in, src, sizeof(in));
#if defined(__SSE2__)
        // Four floats stored: the fourth lands where the normal or the colour is written next.
        _mm_storeu_ps(reinterpret_cast<float*>(dst), SpriteVertexPosition(c0, c1, c2, c3, src));
#else
        const float p[3] = {m0 * in[0] + m4 * in[1] + m8 * in[2] + m12, m1 * in[0] + m5 * in[1] + m9 * in[2] + m13,
                            m2 * in[0] + m6 * in[1] + m10 * in[2] + m14};
        std::memcpy(dst, p, 12);
#endif
        dst += 12;
        if (hasNormal)
        {
            std::memcpy(dst, normal, 12);
            dst += 12;
        }
        std::memcpy(dst, &color, 4);
        std::memcpy(dst + 4, in + 3, 8);
        dst += 12;
        if (hasTangent)
            std::memcpy(dst, tangent, 16);
    }
}


int GetStaticBatchIndexCapacity()
{
    return kStaticBatchIndexCapacity;
}

// Appends n indices; strips are joined by repeating the last old and the first new index, which
// makes triangles of zero area. The pad after an odd count keeps each strip starting at an even
// position, so its winding does not flip. Appending 0 1 2 and then 5 6 7 as strips gives 0 1 2 2,
// then 2 5 5 6 7 7. The caller must leave room for n + 3.
void AppendBatchIndices(uint16_t* scratch, int& count, const uint16_t* indices, int n, bool strip)
{
    if (n <= 0)
        return;
    if (strip && count > 0)
    {
        scratch[count] = scratch[count - 1];
        scratch[count + 1] = indices[0];
        count += 2;
    }
    std::memcpy(scratch + count, indices, sizeof(uint16_t) * size_t(n));
    count += n;
    if (strip && (n & 1))
    {
        scratch[count] = scratch[count - 1];
        ++count;
    }
}

// Stitches and pads like AppendBatchIndices, but also moves each index to the chunk's numbering.
// With firstVertex 40 and baseVertex 100 the offset is 60, so index 42 becomes 102. Returns the
// count written, which for strips can reach n + 3.
uint32_t CopyBatchIndicesWithOffset(uint16_t* dst, const uint8_t* src, uint32_t firstByte, uint32_t n, int firstVertex,
                                    int baseVertex, bool strip, uint32_t existing)
{
    if (n == 0)
        return 0;
    const int offset = baseVertex - firstVertex;
    uint16_t first;
    std::memcpy(&first, src + firstByte, 2);
    uint32_t written = 0;
    if (strip && existing > 0)
    {
        // Reads the index just before dst, so dst must directly follow the earlier output. That
        // index is already rebased, while first still needs the offset.
        dst[0] = dst[-1];
        dst[1] = uint16_t(first + offset);
        written = 2;
    }
    // Each index gets the offset by itself, so a carry never spills into its neighbour.
    for (uint32_t i = 0; i < n; ++i)
    {
        uint16_t index;
        std::memcpy(&index, src + firstByte + 2 * i, 2);
        dst[written++] = uint16_t(index + offset);
    }
    if (strip && (n & 1))
    {
        dst[written] = dst[written - 1];
        ++written;
    }
    return written;
}

bool GfxDevice::BeginStaticBatching(const ChannelBindings& channels, GfxPrimitiveType topology)
{
    if (topology == kPrimitiveLineStrip)
        return false;
    StaticBatchState& batch = Batch().staticBatch;
    if (batch.scratch == nullptr)
        batch.scratch = static_cast<uint16_t*>(
            ZANTH_MALLOC_ALIGNED(kMemGfxDevice, sizeof(uint16_t) * kStaticBatchIndexCapacity, 32));
    batch.startTime = GetAbsoluteTime();
    batch.channels = channels;
    batch.topology = topology;
    batch.indexCount = 0;
    batch.vertexTotal = 0;
    batch.mergedDraws = 0;
    batch.firstVertex = 0xFFFFFFFFu;
    batch.endVertex = 0;
    batch.inBatch = true;
    return true;
}

// Indices are copied unchanged, so they must already fit the vertex buffer given to
// EndStaticBatching. Returns the number of meshes merged so far: 0 outside a batch, and the old
// count when a mesh is skipped.
int GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const BatchIndexData& indices,
                               int firstIndexByte, int indexCount)
{
    StaticBatchState& batch = Batch().staticBatch;
    if (!batch.inBatch)
        return 0;
    bool strip = batch.topology == kPrimitiveTriangleStripDeprecated;
    // The 3 covers a strip's worst case, two stitch indices and one pad. The test comes before any
    // field changes, so a skipped mesh leaves the batch intact.
    if (batch.indexCount + indexCount + (strip ? 3 : 0) > kStaticBatchIndexCapacity)
    {
        ZANTH_LOG_ERROR("Static batch exceeds the index capacity (GetStaticBatchIndexCapacity); mesh skipped");
        return batch.mergedDraws;
    }
    batch.vertexTotal += vertexCount;
    if (firstVertex < batch.firstVertex)
        batch.firstVertex = firstVertex;
    if (firstVertex + vertexCount > batch.endVertex)
        batch.endVertex = firstVertex + vertexCount;
    AppendBatchIndices(batch.scratch, batch.indexCount,
                       reinterpret_cast<const uint16_t*>(indices.indices + firstIndexByte), indexCount, strip);
    return ++batch.mergedDraws;
}

// One matrix serves the whole batch, so the merged meshes must already share one coordinate space.
void GfxDevice::EndStaticBatching(VBO& vbo, const float matrix[16], uint32_t transformType, int)
{
    StaticBatchState& batch = Batch().staticBatch;
    if (!batch.inBatch)
        return;
    SetWorldMatrixAndType(matrix, transformType);
    vbo.DrawCustomIndexed(batch.channels, batch.scratch, uint32_t(batch.indexCount), batch.topology,
                          batch.firstVertex, batch.endVertex, batch.vertexTotal);
    m_Stats.AddBatch(int64_t(GetAbsoluteTime() - batch.startTime), batch.mergedDraws,
                     GetPrimitiveCount(batch.indexCount, batch.topology), int(batch.vertexTotal));
    batch.inBatch = false;
}

// Borrows a chunk and points the cursors at its start. When it returns false, the later mesh,
// sprite and end calls do nothing.
bool GfxDevice::BeginDynamicBatching(const ChannelBindings& channels, uint32_t channelMask, uint32_t maxVertices,
                                     uint32_t maxIndices, GfxPrimitiveType topology)
{
    if (topology == kPrimitiveLineStrip)
        return false;
    DynamicBatchState& batch = Batch().dynamicBatch;
    batch.startTime = GetAbsoluteTime();
    batch.channels = channels;
    batch.channelMask = channelMask;
    batch.vertexCapacity = maxVertices;
    // Each quad of 4 indices becomes 6, so 8 indices ask for 12. Dividing first drops an
    // incomplete quad: 10 also gives 12. Strips pass the count on unchanged, so maxIndices must
    // include their stitch and pad indices.
    batch.indexCapacity = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    batch.topology = topology;
    batch.vertices = 0;
    batch.indices = 0;
    batch.mergedDraws = 0;
    // Limited to the six channels that TransformBatchVertices walks, so that the stride agrees
    // with its offsets.
    batch.stride = GetDefaultVertexStride(channelMask & 0x3F);
    void* vb = nullptr;
    void* ib = nullptr;
    bool ok = GetDynamicVBO().GetChunk(channelMask, maxVertices, batch.indexCapacity, RenderModeFor(topology), &vb,
                                       &ib);
    batch.open = ok && vb != nullptr;
    batch.vertexWrite = static_cast<uint8_t*>(vb);
    batch.indexWrite = static_cast<uint16_t*>(ib);
    return batch.open;
}

// Indices are rebased on the vertex count before this mesh, so the totals move only after both
// writes. The caller must keep the sums within the sizes given to BeginDynamicBatching.
void GfxDevice::DynamicBatchMesh(const float matrix[16], const BatchVertexData& vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const BatchIndexData& indices, uint32_t firstIndexByte,
                                 uint32_t indexCount)
{
    DynamicBatchState& batch = Batch().dynamicBatch;
    if (!batch.open)
        return;
    uint32_t written;
    if (batch.topology == kPrimitiveQuads)
    {
        std::vector<uint16_t> triangles;
        triangles.reserve(indexCount / 4 * 6);
        const uint8_t* src = indices.indices + firstIndexByte;
        // A trailing incomplete quad is skipped, in line with the capacity computed at the start.
        // Quad 0 1 2 3 becomes 0 1 2 and 0 2 3, which keeps its winding.
        for (uint32_t q = 0; q + 3 < indexCount; q += 4)
        {
            uint16_t i[4];
            std::memcpy(i, src + 2 * q, sizeof(i));
            const uint16_t tri[6] = {i[0], i[1], i[2], i[0], i[2], i[3]};
            triangles.insert(triangles.end(), tri, tri + 6);
        }
        written = CopyBatchIndicesWithOffset(batch.indexWrite, reinterpret_cast<const uint8_t*>(triangles.data()), 0,
                                             uint32_t(triangles.size()), int(firstVertex), int(batch.vertices),
                                             false, batch.indices);
    }
    else
        written = CopyBatchIndicesWithOffset(batch.indexWrite, indices.indices, firstIndexByte, indexCount,
                                             int(firstVertex), int(batch.vertices),
                                             batch.topology == kPrimitiveTriangleStripDeprecated, batch.indices);
    TransformBatchVertices(matrix, vertices, firstVertex, vertexCount, batch.channelMask, batch.stride,
                           batch.vertexWrite);
    batch.vertexWrite += size_t(vertexCount) * batch.stride;
    batch.indexWrite += written;
    batch.vertices += vertexCount;
    batch.indices += written;
    ++batch.mergedDraws;
}

// Takes each sprite's indices as a triangle list numbered from 0 within the sprite; unlike
// DynamicBatchMesh, it neither expands quads nor stitches strips. The chunk must have room for all
// the sprites.
void GfxDevice::DynamicBatchSprites(const DynamicBatchSpriteSource* sprites, size_t count)
{
    DynamicBatchState& batch = Batch().dynamicBatch;
    if (!batch.open)
        return;
    // Held in locals because the byte writes in the loop may alias the batch state, which would
    // force its members to be reloaded. They are stored back after the loop.
    uint8_t* vertexWrite = batch.vertexWrite;
    uint16_t* indexWrite = batch.indexWrite;
    uint32_t vertices = batch.vertices;
    uint32_t indices = batch.indices;
    const uint32_t stride = batch.stride;
    const bool hasNormal = (batch.channelMask & 2u) != 0;
    const bool hasTangent = (batch.channelMask & 32u) != 0;
    [[maybe_unused]] const bool plain = !hasNormal && !hasTangent;
    for (size_t s = 0; s < count; ++s)
    {
        const DynamicBatchSpriteSource& sprite = sprites[s];
#if defined(__SSE2__)
        if (plain)
            WritePlainSpriteVertices(sprite.matrix, sprite.vertices, sprite.vertexCount, vertexWrite, sprite.color);
        else
#endif
            TransformSpriteVertices(sprite.matrix, sprite.vertices, int(sprite.vertexCount), vertexWrite, stride,
                                    sprite.color, hasNormal, hasTangent);
        // Here vertices is still the total before this sprite, so in a second quad the indices 0 1
        // 2 become 4 5 6.
        RebaseSpriteIndices(sprite.indices, sprite.indexCount, indexWrite, vertices);
        vertexWrite += size_t(sprite.vertexCount) * stride;
        indexWrite += sprite.indexCount;
        vertices += sprite.vertexCount;
        indices += sprite.indexCount;
    }
    batch.vertexWrite = vertexWrite;
    batch.indexWrite = indexWrite;
    batch.vertices = vertices;
    batch.indices = indices;
    batch.mergedDraws += int(count);
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& batch = Batch().dynamicBatch;
    if (!batch.open)
        return;
    batch.open = false;
    DynamicVBO& vbo = GetDynamicVBO();
    // Reports the amounts actually written, which can be lower than those requested, and does so
    // before the chunk is drawn.
    vbo.ReleaseChunk(batch.vertices, batch.indices);
    // The vertices were transformed when written; any other matrix here would transform them
    // twice.
    SetWorldMatrixAndType(kIdentity, transformType);
    vbo.DrawChunk(batch.channels);
    // Quads were stored as triangles and are counted that way: 12 indices are 4 triangles.
    GfxPrimitiveType counted = batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : batch.topology;
    m_Stats.AddBatch(int64_t(GetAbsoluteTime() - batch.startTime), batch.mergedDraws,
                     GetPrimitiveCount(int(batch.indices), counted), int(batch.vertices));
}

// Enters batches drawn elsewhere into the same statistics, with no time attributed to them.
// AddBatch wants the calls first, so the arguments change order.
void GfxDevice::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    m_Stats.AddBatch(0, batchedCalls, batchedTris, batchedVerts);
}
