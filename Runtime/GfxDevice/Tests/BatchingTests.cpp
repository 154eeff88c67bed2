/*
 * Checks how separate draws are merged, at three levels: the index helpers, the device's static
 * and dynamic batching, and the BatchRenderer queue above them. The device tests run a Begin,
 * append and End sequence on a recording device, then compare the logged argument strings, the
 * frame statistics and the bytes of the last chunk. The queue tests install a fake renderer
 * through the fixture, and that fake writes its draws to the shared list gDraws, which is cleared
 * before each of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"

namespace
{
// Translation sits in elements 12 to 14, as the moved matrices below show.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The result points into the vector without copying, so the vector must outlive it; a temporary
// passed here would dangle after the full expression.
BatchIndexData Indices(const std::vector<uint16_t>& v)
{
    BatchIndexData data;
    data.indices = reinterpret_cast<const uint8_t*>(v.data());
    data.count = uint32_t(v.size());
    return data;
}

// Gives an empty string both when the call was never made and when it was logged without
// arguments. Use CountCalls where that difference matters.
std::string LastArgs(const RecordingGfxDevice& device, const char* name)
{
    std::vector<RecordingGfxDevice::Call> calls = device.GetCalls(name);
    return calls.empty() ? std::string() : calls.back().args;
}
}

TEST(BatchIndices, StripsAreStitchedWithDegenerateIndices)
{
    uint16_t scratch[16];
    // Carried from call to call: the helper appends at this position and advances it, and a count
    // above zero is what makes the second strip need stitching.
    int count = 0;
    const uint16_t first[] = {0, 1, 2, 3};
    const uint16_t second[] = {4, 5, 6};
    AppendBatchIndices(scratch, count, first, 4, true);
    AppendBatchIndices(scratch, count, second, 3, true);
    ASSERT_EQ(count, 10);
    // The first four indices need no padding. The second strip adds 3 and 4 as the degenerate
    // join, then 4 5 6, then a second 6 because its length is odd: 4 + 2 + 3 + 1 = 10. The even
    // total keeps the winding right for a strip appended later.
    const uint16_t expected[] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 6};
    EXPECT_EQ(std::memcmp(scratch, expected, sizeof(expected)), 0);

    // Copies with an offset: base vertex minus first vertex, added to each index.
    uint16_t dst[16] = {};
    const uint16_t src[] = {9, 10, 11};
    // The third argument is in bytes: 2 skips the 16-bit index 9. The two indices after it, 10 and
    // 11, are moved by 4 - 10 = -6 and become 4 and 5.
    uint32_t written = CopyBatchIndicesWithOffset(dst, reinterpret_cast<const uint8_t*>(src), 2, 2, 10, 4, false, 0);
    ASSERT_EQ(written, 2u);
    EXPECT_EQ(dst[0], 4);
    EXPECT_EQ(dst[1], 5);
    // A strip onto existing indices: the degenerate pair, the indices, and a repeat for odd length.
    written = CopyBatchIndicesWithOffset(dst + 2, reinterpret_cast<const uint8_t*>(src), 0, 3, 9, 20, true, 2);
    // Here the offset is 20 - 9 = 11, so 9 10 11 become 20 21 22. The leading 5 is read from the
    // element just before the destination, so the pointer must lie inside a buffer that already
    // holds the earlier indices.
    const uint16_t strip[] = {5, 20, 20, 21, 22, 22};
    ASSERT_EQ(written, 6u);
    EXPECT_EQ(std::memcmp(dst + 2, strip, sizeof(strip)), 0);
}

TEST(StaticBatching, StripsDrawAsOneIndexedDraw)
{
    RecordingGfxDevice device;
    VBO* vbo = device.CreateVBO();
    ChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(device.BeginStaticBatching(channels, kPrimitiveTriangleStripDeprecated));
    EXPECT_EQ(device.StaticBatchMesh(0, 4, Indices(indices), 0, 4), 1);
    // Byte offset 8 skips four 16-bit indices, so this strip is 4 5 6. The return value is the
    // number of meshes in the batch so far.
    EXPECT_EQ(device.StaticBatchMesh(4, 3, Indices(indices), 8, 3), 2);
    device.EndStaticBatching(*vbo, kIdentity, 0, 0);
    // source mask, index count, topology, vertex range, vertex total, indices
    EXPECT_EQ(LastArgs(device, "VBO::DrawCustomIndexed"), "1, 10, 1, 0, 7, 7, [0 1 2 3 3 4 4 5 6 6]");
    EXPECT_EQ(device.GetFrameStats().GetBatch().batches, 1);
    EXPECT_EQ(device.GetFrameStats().GetBatch().batchedCalls, 2);
    // Ten strip indices make 10 - 2 = 8 triangles. The degenerate ones are counted; the two strips
    // alone would have 2 + 1 = 3.
    EXPECT_EQ(device.GetFrameStats().GetBatch().batchedTriangles, 8);
    device.DeleteVBO(vbo);
}

TEST(DynamicBatching, QuadsBecomeTrianglesWithTheVertexOffset)
{
    RecordingGfxDevice device;
    ChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // A mesh of eight vertices without indices, then a quad: its indices are offset by those eight.
    float positions[12 * 3] = {};
    for (int i = 0; i < 12; ++i)
        positions[i * 3] = float(i);
    ChannelInfo channelInfo[6] = {};
    channelInfo[0].dimension = 3;
    StreamInfo streams[4] = {};
    streams[0].channelMask = 1;
    streams[0].stride = 12;
    BatchVertexData vertices;
    vertices.data = reinterpret_cast<const uint8_t*>(positions);
    vertices.channels = channelInfo;
    vertices.streams = streams;
    vertices.vertexCount = 12;

    std::vector<uint16_t> quad = {0, 1, 2, 3};
    std::vector<uint16_t> none;
    ASSERT_TRUE(device.BeginDynamicBatching(channels, 1, 64, 64, kPrimitiveQuads));
    // Room for 64 quad indices means 16 quads, each becoming two triangles: 16 * 6 = 96 indices.
    EXPECT_EQ(LastArgs(device, "DynamicVBO::GetChunk"), "1, 64, 96, 6");
    // With no indices this mesh adds nothing to draw, yet its eight vertices still move the base
    // for the next mesh.
    device.DynamicBatchMesh(kIdentity, vertices, 0, 8, Indices(none), 0, 0);
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
    device.DynamicBatchMesh(moved, vertices, 0, 4, Indices(quad), 0, 4);
    device.EndDynamicBatching(0);
    // The quad 0 1 2 3 splits into 0 1 2 and 0 2 3, and adding 8 gives the list here. The 12 is
    // the vertex total, 8 + 4.
    EXPECT_EQ(LastArgs(device, "DynamicVBO::DrawChunk"), "1, 6, 12, 6, [8 9 10 8 10 11]");
    EXPECT_EQ(device.GetFrameStats().GetBatch().batchedTriangles, 2);
    std::vector<uint8_t> chunk = device.GetLastChunkVertices();
    // Has to be an ASSERT, because the loop below reads 12 vertices of 12 bytes and would run past
    // a shorter chunk.
    ASSERT_GE(chunk.size(), 12u * 12);
    float x[12];
    for (int v = 0; v < 12; ++v)
        std::memcpy(&x[v], chunk.data() + 12 * v, 4);
    EXPECT_EQ(x[7], 7.0f);   // first mesh, identity
    EXPECT_EQ(x[8], 100.0f); // second mesh moved by its matrix
    EXPECT_EQ(x[11], 103.0f);
}

TEST(Batching, LineStripsAreNeverMerged)
{
    RecordingGfxDevice device;
    ChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    device.ClearCalls();
    // Merging two strips would join them with a stray line (and drawing them as triangles would fill them).
    EXPECT_FALSE(device.BeginStaticBatching(channels, kPrimitiveLineStrip));
    EXPECT_FALSE(device.BeginDynamicBatching(channels, 1, 8, 8, kPrimitiveLineStrip));
    // Refusal must come before a chunk is requested. A Begin that returns false opens nothing,
    // which is why no End follows the two calls above.
    EXPECT_EQ(device.CountCalls("DynamicVBO::GetChunk"), 0u);
    EXPECT_TRUE(device.BeginDynamicBatching(channels, 1, 8, 8, kPrimitiveLines));
    // Eight line indices stay eight, unlike quads, whose index count grows by half.
    EXPECT_EQ(LastArgs(device, "DynamicVBO::GetChunk"), "1, 8, 8, 4");
    device.EndDynamicBatching(0);
}

namespace
{
// Renderers of the batching tests: the kind and every draw are recorded.
struct TestRenderer
{
    int kind;
};
std::vector<std::string> gDraws;

// Meshes and sprites have batch draws; particles none.
class TestBatchRendering : public IBatchRendering
{
public:
    int GetKind(BaseRenderer* r) override { return reinterpret_cast<TestRenderer*>(r)->kind; }
    void SetupObjectMatrix(const float*, uint32_t) override { gDraws.push_back("matrix"); }
    void Render(BaseRenderer*, int subset, const ChannelBindings&) override { gDraws.push_back("one " + std::to_string(subset)); }
    void RenderBatch(int kind, const BatchInstanceData*, size_t count, const ChannelBindings&) override
    {
        // Another kind logs nothing, so a batch made for a kind without batch draws shows up as a
        // missing entry in gDraws.
        if (kind == kBatchKindMesh)
            gDraws.push_back("mesh batch " + std::to_string(count));
        else if (kind == kBatchKindSprite)
            gDraws.push_back("sprite batch " + std::to_string(count));
    }
};
TestBatchRendering gTestBatchRendering;

struct BatchFixture : ::testing::Test
{
    RecordingGfxDevice device;
    ChannelBindings positions, normals;
    TestRenderer mesh{kBatchKindMesh}, sprite{kBatchKindSprite};

    void SetUp() override
    {
        // The globals point at this fixture's device and at the fake renderer, so TearDown resets
        // both before the device member is destroyed.
        SetGfxDevice(&device);
        SetIBatchRendering(&gTestBatchRendering);
        gDraws.clear();
        positions.Bind(kShaderChannelVertex, kVertexCompVertex);
        normals = positions;
        normals.Bind(kShaderChannelNormal, kVertexCompNormal);
    }
    void TearDown() override
    {
        SetIBatchRendering(nullptr);
        SetGfxDevice(nullptr);
    }
    BaseRenderer* R(TestRenderer& r) { return reinterpret_cast<BaseRenderer*>(&r); }
};
}

TEST_F(BatchFixture, QueueFlushesOnAChangeOfBindingsOrKind)
{
    BatchRenderer batch;
    batch.Add(R(mesh), 0, &positions, kIdentity, 0);
    batch.Add(R(mesh), 1, &positions, kIdentity, 0);
    batch.Add(R(mesh), 2, &normals, kIdentity, 0); // new bindings: the first two go as one batch
    batch.Add(R(sprite), 0, &normals, kIdentity, 0); // new kind: the single mesh goes by itself
    batch.Add(R(sprite), 1, &normals, kIdentity, 0);
    // Sends the two sprites still waiting; without it the last expected entry would be missing.
    // The lone mesh has "matrix" logged before its draw, while the batches have no such entry.
    batch.Flush();
    EXPECT_EQ(gDraws, (std::vector<std::string>{"mesh batch 2", "matrix", "one 2", "sprite batch 2"}));
    EXPECT_EQ(batch.GetQueuedCount(), 0u);
}

TEST_F(BatchFixture, TexGenReadingPositionsDrawsAtOnce)
{
    BatchRenderer batch;
    device.SetTexGenMode(0, 3); // eye-linear reads the position
    batch.Add(R(mesh), 5, &positions, kIdentity, 0);
    // There is no Flush before this check, so the entries show that Add itself drew.
    EXPECT_EQ(gDraws, (std::vector<std::string>{"matrix", "one 5"}));
    EXPECT_EQ(batch.GetQueuedCount(), 0u);
}

TEST(DynamicBatching, SpritesAreWrittenAsEachSpriteAloneWouldBe)
{
    // Sprites of 4, 5 and 3 vertices (6, 9 and 3 indices), each with its own matrix and tint, appended in
    // one call: the chunk holds each one's vertices as the single-sprite writer writes them, bit for bit,
    // and its indices moved past the vertices before it, in every layout a pass may ask for.
    const float quad[4 * 5] = {-0.5f, -0.5f, 0, 0, 0, 0.5f, -0.5f, 0, 1, 0, -0.5f, 0.5f, 0, 0, 1, 0.5f, 0.5f, 0, 1, 1};
    // Each source vertex is five floats, x y z u v, so 5 * 5 values make five vertices.
    const float five[5 * 5] = {0, 0, 0.25f, 0.5f, 0.5f, 1, 0, -1, 1, 0.5f, 1, 1, 0, 1, 1, 0, 1, 3, 0, 1, -2, 0.5f, 0, 0.1f, 0.9f};
    const float three[3 * 5] = {0.1f, 0.2f, 0, 0.3f, 0.4f, 7, 8, 0, 0.6f, 0.7f, -3, 2, 0, 0.8f, 0.2f};
    const uint16_t quadIndices[] = {0, 1, 2, 2, 1, 3};
    const uint16_t fiveIndices[] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    const uint16_t threeIndices[] = {2, 1, 0};
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3.5f, -2.25f, 0.5f, 1};
    const float turned[16] = {0.8f, 0.6f, 0.1f, 0, -0.6f, 0.8f, 0.2f, 0, 0.3f, -0.1f, 1.5f, 0, 4, -3, 7, 1};
    // The -0.0f matters because the results are compared as bytes, where it differs from 0
    // although the two compare equal as floats.
    const float mirrored[16] = {-1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -0.0f, 1e-3f, 0, 1};
    const DynamicBatchSpriteSource sprites[] = {
        {moved, reinterpret_cast<const uint8_t*>(quad), quadIndices, 4, 6, 0xFF102030u},
        {turned, reinterpret_cast<const uint8_t*>(five), fiveIndices, 5, 9, 0x80808080u},
        {mirrored, reinterpret_cast<const uint8_t*>(three), threeIndices, 3, 3, 0x01020304u},
        {turned, reinterpret_cast<const uint8_t*>(quad), quadIndices, 4, 6, 0x7F00FF00u},
    };
    const uint32_t vertexTotal = 4 + 5 + 3 + 4, indexTotal = 6 + 9 + 3 + 6;

    // Position, colour, uv; with normal; with tangent; with both.
    for (uint32_t mask : {13u, 15u, 45u, 47u})
    {
        SCOPED_TRACE("channel mask " + std::to_string(mask));
        RecordingGfxDevice device;
        ChannelBindings channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        const uint32_t stride = GetDefaultVertexStride(mask);
        ASSERT_TRUE(device.BeginDynamicBatching(channels, mask, vertexTotal, indexTotal, kPrimitiveTriangles));
        // Split over two calls so that the vertex base must carry over: the third sprite starts at
        // vertex 4 + 5 = 9.
        device.DynamicBatchSprites(sprites, 2);
        device.DynamicBatchSprites(sprites + 2, 2);
        device.EndDynamicBatching(0);

        std::vector<uint8_t> expected(size_t(vertexTotal) * stride, 0);
        std::string indices;
        uint32_t base = 0;
        // Base runs 0, 4, 9, 12. The third sprite's indices 2 1 0 therefore become 11 10 9, which
        // also shows that their order is kept.
        for (const DynamicBatchSpriteSource& sprite : sprites)
        {
            TransformSpriteVertices(sprite.matrix, sprite.vertices, int(sprite.vertexCount),
                                    expected.data() + size_t(base) * stride, stride, sprite.color, (mask & 2u) != 0,
                                    (mask & 32u) != 0);
            for (uint32_t i = 0; i < sprite.indexCount; ++i)
                indices += (indices.empty() ? "" : " ") + std::to_string(sprite.indices[i] + base);
            base += sprite.vertexCount;
        }
        const std::vector<uint8_t> chunk = device.GetLastChunkVertices();
        ASSERT_EQ(chunk.size(), expected.size());
        EXPECT_EQ(std::memcmp(chunk.data(), expected.data(), expected.size()), 0);
        EXPECT_EQ(LastArgs(device, "DynamicVBO::DrawChunk"),
                  "1, 0, " + std::to_string(vertexTotal) + ", " + std::to_string(indexTotal) + ", [" + indices + "]");
        // Counts sprites and not append calls. The device is new for each mask, so the counter
        // starts from zero each time.
        EXPECT_EQ(device.GetFrameStats().GetBatch().batchedCalls, 4);
    }
}
