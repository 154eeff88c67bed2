#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/ThreadedVBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"

namespace ClientTesting
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ColoredVertex
{
    float x, y, z;
    uint8_t rgba[4];
};

void SetUpScene(GfxDevice& device)
{
    device.InvalidateState();
    device.SetViewport(0, 0, kTestWidth, kTestHeight);
    device.SetProjectionMatrix(kIdentity);
    device.SetViewMatrix(kIdentity);
    device.SetWorldMatrix(kIdentity);
    device.DisableFog();
    GfxRasterState noCulling;
    noCulling.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCulling));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    GfxDepthState noDepth;
    noDepth.depthFunc = kFuncAlways;
    noDepth.depthWrite = false;
    device.SetDepthState(device.CreateDepthState(noDepth));
}

void ImmediateQuad(GfxDevice& device, float x0, float x1)
{
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(x0, -1, 0);
    device.ImmediateVertex(x0, 1, 0);
    device.ImmediateVertex(x1, 1, 0);
    device.ImmediateVertex(x1, -1, 0);
    device.ImmediateEnd();
}

// Every way of drawing the client carries: immediate quads through a scissor, a vertex buffer with its own
// indices and with caller indices, and a chunk of the dynamic buffer.
void DrawScene(GfxDevice& device)
{
    SetUpScene(device);
    TextureCombinersHandle untextured = device.CreateTextureCombiners(0, nullptr, nullptr, false, false);
    device.SetTextureCombiners(untextured, nullptr);
    const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    device.SetScissorRect(8, 16, 24, 20);
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device.SetColor(orange);
    ImmediateQuad(device, -1, 1);
    device.DisableScissor();
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);

    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelColor, kVertexCompColor);
    const std::vector<ColoredVertex> vertices = {{-1.0f, -1, 0, {255, 0, 0, 255}},
                                                 {-1.0f, 0, 0, {0, 255, 0, 255}},
                                                 {-0.5f, 0, 0, {0, 0, 255, 255}},
                                                 {-0.5f, -1, 0, {255, 255, 0, 255}}};
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    VBO* vbo = device.CreateVBO();
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
    data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    data.streams[0].stride = sizeof(ColoredVertex);
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(vertices.data()),
                               reinterpret_cast<const uint8_t*>(vertices.data() + vertices.size()));
    data.buffer = bytes.data();
    data.bufferSize = uint32_t(bytes.size());
    data.vertexCount = uint32_t(vertices.size());
    vbo->UpdateVertexData(data);
    IndexBufferData index;
    index.indices = indices.data();
    index.count = uint32_t(indices.size());
    vbo->UpdateIndexData(index);
    // The caller's memory may be reused at once.
    std::fill(bytes.begin(), bytes.end(), 0);
    vbo->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
    const float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.75f, 1.0f, 0, 1};
    device.SetWorldMatrix(offset);
    const uint16_t custom[3] = {0, 1, 2};
    vbo->DrawCustomIndexed(bindings, custom, 3, kPrimitiveTriangles, 0, 3, 3);
    device.SetWorldMatrix(kIdentity);

    DynamicVBO& dynamic = device.GetDynamicVBO();
    void* chunkVertices = nullptr;
    void* chunkIndices = nullptr;
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, DynamicVBO::kDrawIndexedTriangles, &chunkVertices, &chunkIndices));
    const ColoredVertex corners[4] = {{0.5f, -1, 0, {0, 255, 255, 255}},
                                      {0.5f, -0.5f, 0, {0, 255, 255, 255}},
                                      {1.0f, -0.5f, 0, {255, 0, 255, 255}},
                                      {1.0f, -1, 0, {255, 0, 255, 255}}};
    std::memcpy(chunkVertices, corners, sizeof(corners));
    std::memcpy(chunkIndices, indices.data(), 12);
    dynamic.ReleaseChunk(4, 6);
    dynamic.DrawChunk(bindings);
    device.DeleteVBO(vbo);
    device.DeleteTextureCombiners(untextured);
}

// What the batches read: the caller's own memory, which the render thread reads after the calls return.
struct BatchSources
{
    ColoredVertex quads[8] = {{-1.0f, -1, 0, {255, 0, 0, 255}},    {-1.0f, -0.5f, 0, {255, 0, 0, 255}},
                              {-0.75f, -0.5f, 0, {255, 0, 0, 255}}, {-0.75f, -1, 0, {255, 0, 0, 255}},
                              {-0.5f, -1, 0, {0, 255, 0, 255}},     {-0.5f, -0.5f, 0, {0, 255, 0, 255}},
                              {-0.25f, -0.5f, 0, {0, 255, 0, 255}}, {-0.25f, -1, 0, {0, 255, 0, 255}}};
    uint16_t quadIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    float spriteQuad[4][5] = {{0, 0, 0, 0, 0}, {0, 0.04f, 0, 0, 1}, {0.04f, 0.04f, 0, 1, 1}, {0.04f, 0, 0, 1, 0}};
    uint16_t spriteIndices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<std::array<float, 16>> matrices = std::vector<std::array<float, 16>>(400);
    std::vector<DynamicBatchSpriteSource> sprites = std::vector<DynamicBatchSpriteSource>(400);

    // Zeroes every byte a batch reads.
    void Clobber()
    {
        std::memset(quads, 0, sizeof(quads));
        std::memset(quadIndices, 0, sizeof(quadIndices));
        std::memset(spriteQuad, 0, sizeof(spriteQuad));
        std::memset(spriteIndices, 0, sizeof(spriteIndices));
        for (std::array<float, 16>& matrix : matrices)
            matrix.fill(0.0f);
    }
};

// A static batch of two quads of one buffer, a dynamic batch of two meshes and one of many sprites: the
// render thread builds them from the caller's vertex and sprite data, which stays the caller's until the
// fence after the batches has passed, as for a sprite's data. The meshes' layout is described in a record
// the caller clobbers before the batch ends.
void DrawBatches(GfxDevice& device, BatchSources& sources)
{
    SetUpScene(device);
    TextureCombinersHandle untextured = device.CreateTextureCombiners(0, nullptr, nullptr, false, false);
    device.SetTextureCombiners(untextured, nullptr);
    const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelColor, kVertexCompColor);
    const uint32_t fence = device.GetNextCPUFence();

    // Two quads side by side in the bottom left corner.
    VertexBufferData layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
    layout.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    layout.streams[0].stride = sizeof(ColoredVertex);
    VBO* vbo = device.CreateVBO();
    VertexBufferData data = layout;
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(sources.quads),
                               reinterpret_cast<const uint8_t*>(sources.quads + 8));
    data.buffer = bytes.data();
    data.bufferSize = uint32_t(bytes.size());
    data.vertexCount = 8;
    vbo->UpdateVertexData(data);
    const BatchIndexData indexData{reinterpret_cast<const uint8_t*>(sources.quadIndices), 12};
    ASSERT_TRUE(device.BeginStaticBatching(bindings, kPrimitiveTriangles));
    device.StaticBatchMesh(0, 4, indexData, 0, 6);
    EXPECT_EQ(device.StaticBatchMesh(4, 4, indexData, 12, 6), 2);
    const float up[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1};
    device.EndStaticBatching(*vbo, up, 0, 0);

    // The same quads batched dynamically, moved to the right.
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(device.BeginDynamicBatching(bindings, mask, 8, 12, kPrimitiveTriangles));
    const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f, 0, 0, 1};
    VertexBufferData callersLayout = layout;
    const BatchVertexData vertices{reinterpret_cast<const uint8_t*>(sources.quads), callersLayout.channels,
                                   callersLayout.streams, 8};
    device.DynamicBatchMesh(right, vertices, 0, 4, indexData, 0, 6);
    device.DynamicBatchMesh(right, vertices, 4, 4, indexData, 12, 6);
    callersLayout = VertexBufferData();
    device.EndDynamicBatching(0);

    // Sprites in a 20 x 20 grid over the top half, each tinted by its place: more commands than the
    // client's ring holds at once.
    for (int i = 0; i < 400; ++i)
    {
        sources.matrices[size_t(i)] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1.0f + 0.1f * float(i % 20), 0.1f * float(i / 20) - 0.5f, 0, 1};
        const uint32_t color = 0xFF000000u | uint32_t(i % 20) * 12u | uint32_t(i / 20) * 12u << 8 | 0x800000u;
        sources.sprites[size_t(i)] = {sources.matrices[size_t(i)].data(),
                                      reinterpret_cast<const uint8_t*>(sources.spriteQuad), sources.spriteIndices, 4,
                                      6, color};
    }
    const uint32_t spriteMask = mask | (1u << kShaderChannelTexCoord0);
    ASSERT_TRUE(device.BeginDynamicBatching(bindings, spriteMask, 1600, 2400, kPrimitiveTriangles));
    device.DynamicBatchSprites(sources.sprites.data(), 150);
    device.DynamicBatchSprites(sources.sprites.data() + 150, 250);
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
    device.DeleteVBO(vbo);
    device.DeleteTextureCombiners(untextured);
    device.WaitOnCPUFence(fence);
}

std::vector<uint8_t> Capture(GfxDevice& device)
{
    std::vector<uint8_t> pixels(kTestWidth * kTestHeight * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kTestWidth, kTestHeight, pixels.data()));
    return pixels;
}

const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    return &pixels[size_t(y * kTestWidth + x) * 4];
}

// A client over its own OpenGL ES 3 device on a render thread, installed as the current device.
class GfxDeviceClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(UseGLESTestDevice(3), nullptr);
        LogCapture quiet;
        Create(kGfxCreateThreaded);
    }
    void TearDown() override
    {
        Destroy();
        UseGLESTestDevice(3);
    }
    void Create(uint32_t flags, uint32_t queueSize = 0)
    {
        client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererOpenGLES30, flags, queueSize));
        ASSERT_NE(client, nullptr);
        SetGfxDevice(client);
    }
    void Destroy()
    {
        if (client)
        {
            SetGfxDevice(nullptr);
            delete client;
            client = nullptr;
        }
    }
    uint32_t QueuePosition() { return client->GetMainQueue()->GetWriterPosition().position; }

    GfxDeviceClient* client = nullptr;
};

TEST_F(GfxDeviceClientTest, TheRenderThreadDrawsThePixelsOfTheDirectDevice)
{
    ASSERT_TRUE(client->IsThreaded());
    DrawScene(*client);
    const std::vector<uint8_t> threaded = Capture(*client);
    Destroy();

    GfxDeviceGLES* direct = UseGLESTestDevice(3);
    DrawScene(*direct);
    const std::vector<uint8_t> reference = Capture(*direct);
    ASSERT_EQ(threaded.size(), reference.size());
    EXPECT_EQ(std::memcmp(threaded.data(), reference.data(), reference.size()), 0);
    // The scene has what each draw adds: the clear colour, the scissored quad, the buffer's corner colours
    // and the chunk's.
    EXPECT_NEAR(PixelAt(threaded, 60, 60)[2], 191, 1);
    EXPECT_EQ(PixelAt(threaded, 30, 34)[0], 255);
    EXPECT_EQ(PixelAt(threaded, 30, 34)[2], 0);
    EXPECT_GT(PixelAt(threaded, 2, 2)[0], 200);
    EXPECT_GT(PixelAt(threaded, 62, 2)[2], 128);
}

TEST_F(GfxDeviceClientTest, BatchesBuiltOnTheRenderThreadDrawThePixelsOfTheDirectDevice)
{
    Destroy();
    // A ring of 16 KiB: the sprites' commands pass through it several times over.
    Create(kGfxCreateThreaded, 16384);
    ASSERT_TRUE(client->IsThreaded());
    BatchSources sources;
    DrawBatches(*client, sources);
    // Past the fence the render thread reads none of it.
    sources.Clobber();
    const std::vector<uint8_t> threaded = Capture(*client);
    EXPECT_EQ(client->GetWorker()->IsStopped(), false);
    Destroy();

    GfxDeviceGLES* direct = UseGLESTestDevice(3);
    BatchSources directSources;
    DrawBatches(*direct, directSources);
    const std::vector<uint8_t> reference = Capture(*direct);
    EXPECT_EQ(std::memcmp(threaded.data(), reference.data(), reference.size()), 0);
    // The static quads went up, the dynamic ones right, and the sprites of the second run reached the top
    // right corner in their tint.
    EXPECT_EQ(PixelAt(threaded, 2, 18)[0], 255);
    EXPECT_EQ(PixelAt(threaded, 18, 18)[1], 255);
    EXPECT_EQ(PixelAt(threaded, 34, 2)[0], 255);
    EXPECT_EQ(PixelAt(threaded, 50, 2)[1], 255);
    EXPECT_EQ(PixelAt(threaded, 61, 61)[0], 228);
    EXPECT_EQ(PixelAt(threaded, 61, 61)[1], 168);
}

// Immediate quads give no bytes back on their own: the render thread gives them back when it has read all
// there is, so a run of them longer than the ring still passes.
TEST_F(GfxDeviceClientTest, ImmediateQuadsLongerThanTheRingPassThroughIt)
{
    Destroy();
    Create(kGfxCreateThreaded, 4096);
    SetUpScene(*client);
    TextureCombinersHandle untextured = client->CreateTextureCombiners(0, nullptr, nullptr, false, false);
    client->SetTextureCombiners(untextured, nullptr);
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearAll, black, 1.0f, 0);
    const float green[4] = {0, 1, 0, 1};
    client->SetColor(green);
    // Quads stepping right, the last one ending at x = 0.597 (pixel 51).
    for (int i = 0; i < 500; ++i)
        ImmediateQuad(*client, -1.0f + 0.003f * float(i), -0.9f + 0.003f * float(i));
    EXPECT_GT(client->GetMainQueue()->GetWriterPosition().lap, 5u);
    const std::vector<uint8_t> pixels = Capture(*client);
    EXPECT_EQ(PixelAt(pixels, 46, 10)[1], 255);
    EXPECT_EQ(PixelAt(pixels, 54, 10)[1], 0);
    client->DeleteTextureCombiners(untextured);
}

// Counts what the render thread's skinning batch does with each record; a job writes into the memory it
// was given.
struct CountingSkinning : IGfxSkinning
{
    std::atomic<int> jobs{0}, ran{0}, released{0}, dropped{0};
    void* CopyJob(const SkinMeshInfo&, void* outVertices) override
    {
        if (outVertices == nullptr)
            return nullptr;
        ++jobs;
        return outVertices;
    }
    void RunJob(void* job) override
    {
        std::memset(job, 0x5A, 12);
        ++ran;
    }
    void ReleaseJob(void*) override { ++released; }
    void ReleaseInfo(SkinMeshInfo&) override { ++dropped; }
};

// Processor skinning through the render thread: it maps each destination itself and runs one job into
// it; a destination with no memory to skin into (an empty buffer) gets no job, yet its record is released.
TEST_F(GfxDeviceClientTest, TheRenderThreadSkinsIntoTheBuffersItMapsAndReleasesEveryRecord)
{
    CountingSkinning skinning;
    SetIGfxSkinning(&skinning);
    VertexBufferData layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.streams[0].channelMask = 1u << kShaderChannelVertex;
    layout.streams[0].stride = 12;
    std::vector<uint8_t> zeros(48, 0);
    layout.buffer = zeros.data();
    layout.bufferSize = 48;
    layout.vertexCount = 4;
    VBO* mappable = client->CreateVBO();
    mappable->SetVertexStreamMode(0, VBO::kStreamModeDynamic);
    mappable->UpdateVertexData(layout);
    VBO* empty = client->CreateVBO();

    alignas(8) uint8_t record[kGfxSkinMeshInfoSize] = {};
    const SkinMeshInfo& info = *reinterpret_cast<const SkinMeshInfo*>(record);
    client->BeginSkinning(2);
    EXPECT_TRUE(client->SkinMesh(info, mappable));
    EXPECT_TRUE(client->SkinMesh(info, empty));
    client->EndSkinning();
    client->WaitOnCPUFence(client->InsertCPUFence());
    EXPECT_EQ(skinning.jobs, 1);
    EXPECT_EQ(skinning.ran, 1);
    EXPECT_EQ(skinning.released, 1);
    EXPECT_EQ(skinning.dropped, 1);
    client->DeleteVBO(mappable);
    client->DeleteVBO(empty);
    SetIGfxSkinning(nullptr);
}

TEST_F(GfxDeviceClientTest, ADynamicChunkOfQuadsDrawsAndAnIndexedOneReleasedEmptyDoesNot)
{
    SetUpScene(*client);
    TextureCombinersHandle untextured = client->CreateTextureCombiners(0, nullptr, nullptr, false, false);
    client->SetTextureCombiners(untextured, nullptr);
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearAll, black, 1.0f, 0);
    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelColor, kVertexCompColor);
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    DynamicVBO& dynamic = client->GetDynamicVBO();
    // Quads ask for an index pointer and no indices (as particles do): the chunk is drawn from its vertices.
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    const ColoredVertex quad[4] = {{-1, -1, 0, {0, 255, 0, 255}},
                                   {-1, 1, 0, {0, 255, 0, 255}},
                                   {0, 1, 0, {0, 255, 0, 255}},
                                   {0, -1, 0, {0, 255, 0, 255}}};
    std::memcpy(vertices, quad, sizeof(quad));
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(bindings);
    // An indexed chunk released without indices draws nothing.
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    ColoredVertex red[4];
    std::memcpy(red, quad, sizeof(quad));
    for (ColoredVertex& v : red)
        v.x += 1.0f, v.rgba[0] = 255, v.rgba[1] = 0;
    std::memcpy(vertices, red, sizeof(red));
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(bindings);
    const std::vector<uint8_t> pixels = Capture(*client);
    EXPECT_EQ(PixelAt(pixels, 10, 30)[1], 255);
    EXPECT_EQ(PixelAt(pixels, 50, 30)[0], 0);
    client->DeleteTextureCombiners(untextured);
}

TEST_F(GfxDeviceClientTest, GettersAnswerFromTheClientsCopies)
{
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    client->SetWorldMatrix(world);
    client->SetViewMatrix(view);
    // The view resets the world.
    float worldView[16];
    client->GetMatrix(worldView);
    EXPECT_EQ(std::memcmp(worldView, view, sizeof(view)), 0);
    client->SetViewport(1, 2, 30, 40);
    int viewport[4];
    client->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_FALSE(client->IsScissorEnabled());
    client->SetScissorRect(0, 0, 5, 5);
    EXPECT_TRUE(client->IsScissorEnabled());
    // Equal descriptions are one record.
    GfxBlendState blend;
    EXPECT_EQ(client->CreateBlendState(blend), client->CreateBlendState(blend));
    // Texture generation is known per unit without asking the render thread.
    client->SetTextureTransform(3, kTexDim2D, 2, true, kIdentity);
    EXPECT_TRUE(client->IsPositionRequiredForTexGen(3));
    EXPECT_FALSE(client->IsPositionRequiredForTexGen(2));
    // A depth surface alone leaves the target at the back buffer's size.
    RenderSurfaceHandle depth = client->CreateRenderDepthSurface(TextureID(), 16, 8, 1, kTexDim2D, DepthBufferFormat(1), 0);
    client->SetRenderTargets(0, nullptr, depth, 0, 0);
    EXPECT_EQ(client->GetCurrentTargetWidth(), client->GetBackBufferColorSurface()->width);
    RenderSurfaceHandle back[1] = {client->GetBackBufferColorSurface()};
    client->SetRenderTargets(1, back, client->GetBackBufferDepthSurface(), 0, 0);
    client->DestroyRenderSurface(depth);
    EXPECT_EQ(depth, nullptr);
    // A buffer told the mode it has already sends nothing.
    VBO* vbo = client->CreateVBO();
    const uint32_t before = QueuePosition();
    vbo->SetVertexStreamMode(0, VBO::kStreamModeStatic);
    EXPECT_EQ(QueuePosition(), before);
    vbo->SetVertexStreamMode(0, VBO::kStreamModeDynamic);
    EXPECT_GT(QueuePosition(), before);
    client->DeleteVBO(vbo);
    client->FinishRendering();
}

TEST_F(GfxDeviceClientTest, NestedOwnershipSendsOneCommandEachWay)
{
    const uint32_t start = QueuePosition();
    client->AcquireThreadOwnership();
    const uint32_t afterFirst = QueuePosition();
    EXPECT_EQ(afterFirst, start + 4);
    EXPECT_FALSE(client->IsSerializing());
    client->AcquireThreadOwnership();
    client->ReleaseThreadOwnership();
    EXPECT_EQ(QueuePosition(), afterFirst);
    // With the device on this thread, calls go to it directly: nothing is queued.
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearAll, black, 1.0f, 0);
    EXPECT_EQ(QueuePosition(), afterFirst);
    client->ReleaseThreadOwnership();
    EXPECT_EQ(QueuePosition(), afterFirst + 4);
    EXPECT_TRUE(client->IsSerializing());
}

// The render thread waits without the context while this thread holds the device: what is made or given
// back then is made here, and a buffer made then serves the render thread afterwards.
TEST_F(GfxDeviceClientTest, WhileThisThreadHoldsTheDeviceBuffersAreMadeAndGivenBackHere)
{
    VBO* before = client->CreateVBO();
    TextureCombinersHandle untextured = client->CreateTextureCombiners(0, nullptr, nullptr, false, false);
    client->AcquireThreadOwnership();
    const uint32_t held = QueuePosition();
    VBO* made = client->CreateVBO();
    EXPECT_NE(*static_cast<ThreadedVBO*>(made)->GetHandleCell(), nullptr) << "made at once";
    client->DeleteVBO(before);
    client->DeleteTextureCombiners(untextured);
    EXPECT_EQ(QueuePosition(), held) << "nothing for the render thread";
    client->ReleaseThreadOwnership();

    // The render thread draws with the buffer made here.
    SetUpScene(*client);
    untextured = client->CreateTextureCombiners(0, nullptr, nullptr, false, false);
    client->SetTextureCombiners(untextured, nullptr);
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearAll, black, 1.0f, 0);
    const ColoredVertex quad[4] = {{-1, -1, 0, {0, 255, 0, 255}}, {-1, 1, 0, {0, 255, 0, 255}},
                                   {1, 1, 0, {0, 255, 0, 255}}, {1, -1, 0, {0, 255, 0, 255}}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
    data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    data.streams[0].stride = sizeof(ColoredVertex);
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(quad), reinterpret_cast<const uint8_t*>(quad + 4));
    data.buffer = bytes.data();
    data.bufferSize = uint32_t(bytes.size());
    data.vertexCount = 4;
    made->UpdateVertexData(data);
    IndexBufferData index;
    index.indices = indices;
    index.count = 6;
    made->UpdateIndexData(index);
    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelColor, kVertexCompColor);
    made->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(PixelAt(Capture(*client), 30, 30)[1], 255);
    client->DeleteVBO(made);
    client->DeleteTextureCombiners(untextured);
    client->FinishRendering();
    EXPECT_FALSE(client->GetWorker()->IsStopped());
}

// GL of the caller's own, made while it holds the device, is told to the real device, whose next calls then
// set again what that GL changed.
TEST_F(GfxDeviceClientTest, ExternalGLWhileHoldingTheDeviceInvalidatesTheRealDevicesState)
{
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearColor, black, 1.0f, 0);
    client->AcquireThreadOwnership();
    client->PrepareExternalAccess();
    gGL.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    client->FinishExternalAccess();
    client->ReleaseThreadOwnership();
    const float green[4] = {0, 1, 0, 1};
    client->Clear(kGfxClearColor, green, 1.0f, 0);
    EXPECT_EQ(PixelAt(Capture(*client), 30, 30)[1], 255);
}

// A client and its device gone leave nothing of theirs to the next: the threading mode, and a scissor the
// next device never set.
TEST_F(GfxDeviceClientTest, TheNextDeviceOnTheContextDrawsAsIfItWereTheFirst)
{
    client->SetScissorRect(0, 0, 4, 4);
    client->FinishRendering();
    Destroy();
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingNone);
    Create(kGfxCreateThreaded);
    SetUpScene(*client);
    TextureCombinersHandle untextured = client->CreateTextureCombiners(0, nullptr, nullptr, false, false);
    client->SetTextureCombiners(untextured, nullptr);
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearAll, black, 1.0f, 0);
    const float white[4] = {1, 1, 1, 1};
    client->SetColor(white);
    ImmediateQuad(*client, -1, 1);
    const std::vector<uint8_t> pixels = Capture(*client);
    EXPECT_EQ(PixelAt(pixels, 30, 30)[0], 255);
    EXPECT_EQ(PixelAt(pixels, 60, 60)[0], 255);
    client->DeleteTextureCombiners(untextured);
}

TEST_F(GfxDeviceClientTest, BeginFrameAfterTwoPresentsWaitsOnce)
{
    // The first present asks for the signal, the second (one outstanding) does not: the frame's one wait
    // is matched, and so is the next frame's.
    client->BeginFrame();
    client->EndFrame();
    client->PresentFrame();
    client->PresentFrame();
    client->BeginFrame();
    client->EndFrame();
    client->PresentFrame();
    client->BeginFrame();
    client->EndFrame();
    client->FinishRendering();
    EXPECT_FALSE(client->GetWorker()->IsStopped());
}

TEST_F(GfxDeviceClientTest, FencesPassOnTheRenderThreadAndANewerFenceIsRefused)
{
    EXPECT_EQ(client->GetNextCPUFence(), 1u);
    const uint32_t fence = client->InsertCPUFence();
    EXPECT_EQ(fence, 1u);
    client->WaitOnCPUFence(fence);
    EXPECT_GE(client->GetWorker()->GetPassedFenceCount(), 1);
    LogCapture log;
    client->WaitOnCPUFence(fence + 5);
    EXPECT_TRUE(log.Contains("CPU fence is invalid or very old!"));
}

TEST_F(GfxDeviceClientTest, AListPlaysAGlobalPropertysNewValue)
{
    const int colorID = FastPropertyName().Init("_ClientListColor");
    Prismol::PropertySheet& globals = GetGlobalProperties();
    globals.SetFloat(colorID, 1.0f);
    SetUpScene(*client);
    TextureCombinersHandle untextured = client->CreateTextureCombiners(0, nullptr, nullptr, false, false);
    client->SetTextureCombiners(untextured, nullptr);
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearAll, black, 1.0f, 0);

    ASSERT_TRUE(client->BeginRecording());
    GfxRecordedValue color[4];
    for (GfxRecordedValue& c : color)
        c.propertyID = -1;
    color[0].propertyID = colorID;
    color[1].value = 0.0f;
    color[2].value = 0.0f;
    color[3].value = 1.0f;
    // Red from the global property, the rest literal.
    client->RecordSetColor(color, nullptr);
    ImmediateQuad(*client, -1, 1);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list));
    ASSERT_NE(list, nullptr);
    // Ending the recording played it once.
    std::vector<uint8_t> first = Capture(*client);
    EXPECT_EQ(PixelAt(first, 30, 30)[0], 255);
    EXPECT_EQ(PixelAt(first, 30, 30)[2], 0);

    globals.SetFloat(colorID, 0.25f);
    list->Call();
    std::vector<uint8_t> second = Capture(*client);
    EXPECT_NEAR(PixelAt(second, 30, 30)[0], 63, 1);
    // The list lives on with the creator's reference after the render thread let go of its own.
    list->Release();
    client->DeleteTextureCombiners(untextured);
}

TEST_F(GfxDeviceClientTest, AListAroundATextureUploadIsRefusedButTookEffectOnce)
{
    const TextureID texture = GfxDevice::CreateTextureID();
    std::vector<uint8_t> rgba(4 * 4 * 4, 200);
    ASSERT_TRUE(client->BeginRecording());
    client->UploadTexture2D(texture, kTexDim2D, rgba.data(), int(rgba.size()), 4, 4, TextureFormat(4), 1, 0, 0, 0,
                            0);
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(1);
    EXPECT_FALSE(client->EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    // The upload reached the device.
    EXPECT_NE(client->GetNativeTextureID(texture), 0);
    client->DeleteTexture(texture);
    // Recordings do not nest.
    ASSERT_TRUE(client->BeginRecording());
    {
        LogCapture log;
        EXPECT_FALSE(client->BeginRecording());
    }
    EXPECT_TRUE(client->EndRecording(&list));
    ASSERT_NE(list, nullptr);
    list->Release();
}

TEST_F(GfxDeviceClientTest, WithoutARenderThreadTheClientForwardsAndPlaysListsAtOnce)
{
    Destroy();
    Create(0);
    EXPECT_FALSE(client->IsThreaded());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingClient);
    DrawScene(*client);
    const std::vector<uint8_t> forwarded = Capture(*client);
    ASSERT_TRUE(client->BeginRecording());
    const float green[4] = {0, 1, 0, 1};
    client->Clear(kGfxClearColor, green, 1.0f, 0);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list));
    EXPECT_EQ(PixelAt(Capture(*client), 5, 5)[1], 255);
    list->Call();
    list->Release();
    Destroy();

    GfxDeviceGLES* direct = UseGLESTestDevice(3);
    DrawScene(*direct);
    const std::vector<uint8_t> reference = Capture(*direct);
    EXPECT_EQ(std::memcmp(forwarded.data(), reference.data(), reference.size()), 0);
}
} // namespace ClientTesting
