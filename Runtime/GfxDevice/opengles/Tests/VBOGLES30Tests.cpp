/*
 * Renders small coloured quads through the ES 3 static and dynamic vertex buffers and checks
 * pixels and draw statistics. The fixture prepares an untextured combiner, bindings for position
 * and colour and a black target; MakeVBO and FillVertices turn a vertex list into a buffer with
 * one interleaved stream. The static tests cover quads, custom indices, mapping after a draw and
 * rebuilding after a lost context. The dynamic ones take the device's own chunk buffer through
 * GetChunk, ReleaseChunk and DrawChunk, in that order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/EGL/GLCallTrace.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/VBOGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

namespace
{
// FillVertices repeats these offsets by hand, position at 0 and colour at 12, so a change to the
// fields must be made there too.
struct ColoredVertex
{
    float x, y, z;
    uint8_t rgba[4];
};

class VBOGLES30Test : public GLES30DeviceTest
{
protected:
    void SetUp() override
    {
        GLES30DeviceTest::SetUp();
        const float white[4] = {1, 1, 1, 1};
        device->SetColor(white);
        untextured = CreateTextureCombinersGLES(0, nullptr, nullptr);
        device->SetTextureCombinersThreadable(untextured, nullptr, nullptr);
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        bindings.Bind(kShaderChannelColor, kVertexCompColor);
        const float black[4] = {0, 0, 0, 1};
        // Black marks the pixels that no draw reached, which some tests check for.
        device->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override { device->DeleteTextureCombiners(untextured); }

    // Uploads the vertices (position and colour in stream 0) and the indices.
    VBO* MakeVBO(const std::vector<ColoredVertex>& vertices, const std::vector<uint16_t>& indices,
                 bool noClientCopy = false)
    {
        VBO* vbo = device->CreateVBO();
        // Set before the first fill, so that this fill already runs under the chosen mode.
        vbo->SetNoClientCopy(noClientCopy);
        FillVertices(*vbo, vertices);
        IndexBufferData index;
        index.indices = indices.data();
        index.count = uint32_t(indices.size());
        vbo->UpdateIndexData(index);
        return vbo;
    }
    // Describes one interleaved stream and uploads it from bytes. The next call overwrites bytes,
    // so a source pointer from an earlier fill must not be relied on after it.
    void FillVertices(VBO& vbo, const std::vector<ColoredVertex>& vertices)
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        // The four packed colour bytes count as one element, hence the dimension of 1.
        data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
        data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        data.streams[0].stride = sizeof(ColoredVertex);
        bytes.assign(reinterpret_cast<const uint8_t*>(vertices.data()),
                     reinterpret_cast<const uint8_t*>(vertices.data() + vertices.size()));
        data.buffer = bytes.data();
        data.bufferSize = uint32_t(bytes.size());
        data.vertexCount = uint32_t(vertices.size());
        vbo.UpdateVertexData(data);
    }
    // Appends the corners in order round the quad, at full height. From first vertex n, the
    // indices n to n + 3 form the quad, and n, n + 1, n + 2, n, n + 2, n + 3 its two triangles.
    static void AddQuad(std::vector<ColoredVertex>& v, float x0, float x1, uint8_t r, uint8_t g, uint8_t b)
    {
        v.push_back({x0, -1, 0, {r, g, b, 255}});
        v.push_back({x0, 1, 0, {r, g, b, 255}});
        v.push_back({x1, 1, 0, {r, g, b, 255}});
        v.push_back({x1, -1, 0, {r, g, b, 255}});
    }
    // One step of 255 is allowed on each channel for rounding.
    void ExpectPixel(int x, int y, int r, int g, int b)
    {
        const Pixel p = ReadTestPixel(x, y);
        EXPECT_NEAR(p.r, r, 1) << x << "," << y;
        EXPECT_NEAR(p.g, g, 1) << x << "," << y;
        EXPECT_NEAR(p.b, b, 1) << x << "," << y;
    }

    ChannelBindings bindings;
    TextureCombinersHandle untextured = nullptr;
    // A member rather than a local of FillVertices, so the memory outlives the call for a buffer
    // that goes on using its source vertices.
    std::vector<uint8_t> bytes;
};
} // namespace

TEST_F(VBOGLES30Test, AQuadDrawOfTenIndicesDrawsTwoQuads)
{
    std::vector<ColoredVertex> vertices;
    AddQuad(vertices, -1, -0.5f, 255, 0, 0);
    AddQuad(vertices, -0.5f, 0, 0, 255, 0);
    AddQuad(vertices, 0, 1, 0, 0, 255); // reached only by the two surplus indices
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    VBO* vbo = MakeVBO(vertices, indices);
    const int trianglesBefore = device->GetFrameStats().GetDraw().triangles;
    // Ten indices hold two whole quads, 10 / 4 = 2, and the last two are dropped. Each quad counts
    // as two triangles, so the statistic rises by 4.
    vbo->DrawVBO(bindings, 0, 10, kPrimitiveQuads, 0, 12);
    EXPECT_EQ(device->GetFrameStats().GetDraw().triangles - trianglesBefore, 4);
    // The probes sit in the middle of each quad: the first two cover a quarter of the width each,
    // the third the right half, which must still be black.
    ExpectPixel(kTestWidth / 8, kTestHeight / 2, 255, 0, 0);
    ExpectPixel(3 * kTestWidth / 8, kTestHeight / 2, 0, 255, 0);
    ExpectPixel(3 * kTestWidth / 4, kTestHeight / 2, 0, 0, 0);

    // The plain indexed path from a byte offset: the third quad as two triangles.
    const std::vector<uint16_t> triangles = {8, 9, 10, 8, 10, 11};
    IndexBufferData index;
    index.indices = triangles.data();
    index.count = 6;
    // Replaces the twelve quad indices; the vertices stay as uploaded.
    vbo->UpdateIndexData(index);
    vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 12);
    ExpectPixel(3 * kTestWidth / 4, kTestHeight / 2, 0, 0, 255);
    device->DeleteVBO(vbo);
}

TEST_F(VBOGLES30Test, CustomIndicesCountTheirVertexRange)
{
    std::vector<ColoredVertex> vertices;
    AddQuad(vertices, -1, 1, 255, 255, 0);
    VBO* vbo = MakeVBO(vertices, {});
    const int verticesBefore = device->GetFrameStats().GetDraw().vertices;
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The statistic follows the range passed in, 30 - 10 = 20, and not the four vertices that the
    // indices name.
    vbo->DrawCustomIndexed(bindings, indices, 6, kPrimitiveTriangles, 10, 30, 0);
    EXPECT_EQ(device->GetFrameStats().GetDraw().vertices - verticesBefore, 20);
    ExpectPixel(kTestWidth / 2, kTestHeight / 2, 255, 255, 0);
    device->DeleteVBO(vbo);
}

TEST_F(VBOGLES30Test, MappingAStreamInFlightMovesToTheNextBuffer)
{
    std::vector<ColoredVertex> vertices;
    AddQuad(vertices, -1, 1, 255, 0, 0);
    VBO* vbo = MakeVBO(vertices, {0, 1, 2, 0, 2, 3});
    VertexStreamData mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_EQ(mapped.vertexCount, 4u);
    EXPECT_EQ(mapped.stride, sizeof(ColoredVertex));
    vbo->UnmapVertexStream(0);
    // Taken after a map with no draw before it, so the growth checked below comes from the map
    // that follows the draw.
    const int sizeBefore = vbo->GetRuntimeMemorySize();
    // Drawn now, so the next map takes another ring buffer and the colours written there are drawn.
    vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    ColoredVertex* written = reinterpret_cast<ColoredVertex*>(mapped.buffer);
    for (int i = 0; i < 4; ++i)
    {
        // The whole vertex is written, as the next ring buffer cannot be assumed to hold the old
        // positions. The two colour writes turn {255, 0, 0} into {0, 0, 255}.
        written[i] = vertices[i];
        written[i].rgba[0] = 0;
        written[i].rgba[2] = 255;
    }
    vbo->UnmapVertexStream(0);
    EXPECT_GT(vbo->GetRuntimeMemorySize(), sizeBefore);
    vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
    // Blue shows that the draw reads the buffer mapped last; red would mean the earlier one.
    ExpectPixel(kTestWidth / 2, kTestHeight / 2, 0, 0, 255);
    device->DeleteVBO(vbo);
}

// After a lost context a buffer rebuilds its streams from its copy; a static stream kept without a copy
// stays lost (drawing nothing) until its owner fills it again.
TEST_F(VBOGLES30Test, LostBuffersRebuildFromTheirCopyOrWaitForTheirOwner)
{
    // The first round has a copy and must draw green straight after Recreate. The second has none
    // and must stay black until FillVertices runs again.
    for (bool noClientCopy : {false, true})
    {
        SCOPED_TRACE(noClientCopy);
        std::vector<ColoredVertex> vertices;
        AddQuad(vertices, -1, 1, 0, 255, 0);
        VBO* vbo = MakeVBO(vertices, {0, 1, 2, 0, 2, 3}, noClientCopy);
        EXPECT_EQ(noClientCopy, vbo->IsUsingSourceVertices());
        vbo->Recreate();
        EXPECT_EQ(noClientCopy, vbo->IsVertexBufferLost());
        const float black[4] = {0, 0, 0, 1};
        // Removes the green left by the round before, which would otherwise hide that a lost
        // buffer draws nothing.
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
        ExpectPixel(kTestWidth / 2, kTestHeight / 2, 0, noClientCopy ? 0 : 255, 0);
        if (noClientCopy)
        {
            FillVertices(*vbo, vertices);
            EXPECT_FALSE(vbo->IsVertexBufferLost());
            vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
            ExpectPixel(kTestWidth / 2, kTestHeight / 2, 0, 255, 0);
        }
        device->DeleteVBO(vbo);
    }
}

TEST_F(VBOGLES30Test, SmallChunksDrawFromProcessorMemoryLargeOnesFromBuffers)
{
    GraphicsCapsGLES saved = gGraphicsCaps.gles;
    // With mapping allowed but not preferred, the size of a chunk decides where its vertices live.
    gGraphicsCaps.gles.mapBuffersForDynamicGeometry = true;
    gGraphicsCaps.gles.preferBufferMapping = false;
    DynamicGLES3VBO& chunks = static_cast<DynamicGLES3VBO&>(device->GetDynamicVBO());
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    const uint32_t stride = GetDefaultVertexStride(mask);
    struct Case
    {
        uint32_t vertices;
        bool buffer;
    } cases[] = {{1000 / stride, false}, {2048 / stride + 4, true}};
    // The first chunk stays within 1000 bytes and the second passes 2048. At a stride of 16 that
    // is 62 vertices or 992 bytes, and 132 vertices or 2112 bytes.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        void* vb = nullptr;
        void* ib = nullptr;
        ASSERT_TRUE(chunks.GetChunk(mask, c.vertices, 0, DynamicVBO::kDrawQuads, &vb, &ib));
        uint8_t* out = static_cast<uint8_t*>(vb);
        // Zeroed vertices form quads without area, so only the first quad, written below, is
        // visible.
        std::memset(out, 0, c.vertices * stride);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int i = 0; i < 4; ++i)
        {
            float position[3] = {corners[i][0], corners[i][1], 0};
            // The offset is asked for because the chunk has its own default layout, which need not
            // match ColoredVertex.
            std::memcpy(out + i * stride + GetDefaultChannelOffset(mask, kShaderChannelVertex), position, 12);
            // Blue differs between the cases, so the second check cannot pass on pixels left by
            // the first.
            const uint8_t color[4] = {0, 255, uint8_t(c.buffer ? 255 : 0), 255};
            std::memcpy(out + i * stride + GetDefaultChannelOffset(mask, kShaderChannelColor), color, 4);
        }
        chunks.ReleaseChunk(c.vertices, 0);
        EXPECT_EQ(chunks.HasVertexChunkBuffer(), c.buffer);
        chunks.DrawChunk(bindings);
        ExpectPixel(kTestWidth / 2, kTestHeight / 2, 0, 255, c.buffer ? 255 : 0);
    }
    gGraphicsCaps.gles = saved;
}

TEST_F(VBOGLES30Test, PointChunksCountTwiceTheirIndices)
{
    DynamicVBO& chunks = device->GetDynamicVBO();
    const uint32_t mask = 1u << kShaderChannelVertex;
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(chunks.GetChunk(mask, 3, 3, DynamicVBO::kDrawIndexedPoints, &vb, &ib));
    // The points all fall on one spot, which is enough because only the statistic is read.
    std::memset(vb, 0, 3 * GetDefaultVertexStride(mask));
    const uint16_t indices[3] = {0, 1, 2};
    std::memcpy(ib, indices, sizeof(indices));
    chunks.ReleaseChunk(3, 3);
    const int before = device->GetFrameStats().GetDraw().primitives;
    chunks.DrawChunk(bindings);
    // Two primitives are counted for each point, so three indices give six.
    EXPECT_EQ(device->GetFrameStats().GetDraw().primitives - before, 6);
}
