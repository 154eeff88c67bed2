#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VectorKernels.h"
#include "Runtime/Pixels/TextureFormat.h"

// Draw calls per second of a small batch of quads: through each device's immediate mode, and through a
// hand-written GL program issuing the same calls on the same context.

namespace
{
enum
{
    kMaxQuadsPerBatch = 8,
    kClientMemoryBytes = 2048, // smaller batches are drawn from client memory, larger ones from a buffer
};

GfxDeviceGLES30* Device()
{
    static GfxDeviceGLES30* device = [] {
        EnsureEngineMemoryInitialized();
        EGLContextSettings settings;
        settings.width = 256;
        settings.height = 256;
        SetMainGLContextSettings(settings);
        SetGfxSurfaceSize(256, 256);
        static const EngineModule* const kModules[] = {&kGfxDeviceModule, &kGfxOpenGLESModule};
        // The worker's benchmarks may have started them first, in a shuffled run.
        if (!AreEngineModulesStarted())
            StartEngineModules(kModules, 2);
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        return InitializeGfxDevice() ? static_cast<GfxDeviceGLES30*>(&GetGfxDevice()) : nullptr;
    }();
    return device;
}

// Quad q of a batch: an 8x8-pixel square on a 256x256 target, so the cost is the call, not the fill.
void QuadCorners(int q, float corners[4][2])
{
    const float size = 8.0f / 128.0f;
    const float x = -1.0f + float(q) * 3.0f * size, y = -1.0f;
    const float points[4][2] = {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}};
    std::memcpy(corners, points, sizeof(points));
}

// Batches of quads through a device's immediate mode; each 64th draw ends a frame as a present would.
void RunImmediateQuadBatches(benchmark::State& state, GfxDeviceGLES& device, void (*endFrame)())
{
    const int kQuadsPerBatch = int(state.range(0));
    device.InvalidateState();
    TextureCombinersHandle none = CreateTextureCombinersGLES(0, nullptr, nullptr);
    device.SetTextureCombinersThreadable(none, nullptr, nullptr);
    float corners[kMaxQuadsPerBatch][4][2];
    for (int q = 0; q < kQuadsPerBatch; ++q)
        QuadCorners(q, corners[q]);
    int draws = 0;
    for (auto _ : state)
    {
        if (++draws % 64 == 0)
        {
            gGL.glFlush();
            endFrame();
        }
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(1, 0.5f, 0.25f, 1);
        for (int q = 0; q < kQuadsPerBatch; ++q)
            for (const auto& corner : corners[q])
                device.ImmediateVertex(corner[0], corner[1], 0);
        device.ImmediateEnd();
    }
    gGL.glFinish();
    device.DeleteTextureCombiners(none);
    state.SetItemsProcessed(state.iterations());
}

void BM_DeviceImmediateQuads(benchmark::State& state)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    // The pool gives a batch's buffer back two frame steps after its draw.
    RunImmediateQuadBatches(state, *device, [] { GetBufferManagerGLES30().AdvanceFrame(); });
}
BENCHMARK(BM_DeviceImmediateQuads)->Arg(1)->Arg(4);

// One quad a draw with every GL call traced by name, as the Metal device's draws are recorded by its layer
// (GfxDeviceMetalBenchmarks.cpp): the two devices' cost of one draw through their call records.
GLCallTrace* gTrace = nullptr;
void BM_DeviceImmediateQuadTraced(benchmark::State& state)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    GLCallTrace trace(true);
    gTrace = &trace;
    RunImmediateQuadBatches(state, *device, [] {
        GetBufferManagerGLES30().AdvanceFrame();
        gTrace->Reset();
    });
    gTrace = nullptr;
}
BENCHMARK(BM_DeviceImmediateQuadTraced)->Arg(1);

GLuint CompileRaw(GLenum kind, const char* text)
{
    const GLuint shader = gGL.glCreateShader(kind);
    gGL.glShaderSource(shader, 1, &text, nullptr);
    gGL.glCompileShader(shader);
    return shader;
}

// Links position "p" and colour "c" at attributes 0 and 1, makes the program current with an identity "mvp".
void LinkRawProgram(GLuint program, GLuint vs, GLuint fs)
{
    gGL.glAttachShader(program, vs);
    gGL.glAttachShader(program, fs);
    gGL.glBindAttribLocation(program, 0, "p");
    gGL.glBindAttribLocation(program, 1, "c");
    gGL.glLinkProgram(program);
    gGL.glUseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gGL.glUniformMatrix4fv(gGL.glGetUniformLocation(program, "mvp"), 1, GL_FALSE, identity);
}

// Two triangles a quad, as the device's quad batches index them.
GLuint CreateQuadIndexBuffer(int quads)
{
    std::vector<uint16_t> indices;
    for (int q = 0; q < quads; ++q)
    {
        const uint16_t v = uint16_t(q * 4);
        const uint16_t six[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
        indices.insert(indices.end(), six, six + 6);
    }
    GLuint indexBuffer = 0;
    gGL.glGenBuffers(1, &indexBuffer);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    return indexBuffer;
}

void BM_RawGLQuads(benchmark::State& state)
{
    const int kQuadsPerBatch = int(state.range(0));
    const int kVerticesPerBatch = kQuadsPerBatch * 4;
    if (!Device())
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    Device()->InvalidateState();
    const GLuint program = gGL.glCreateProgram();
    const GLuint vs = CompileRaw(GL_VERTEX_SHADER, "#version 300 es\nuniform highp mat4 mvp;\nin highp vec4 p;\n"
                                                   "in lowp vec4 c;\nout lowp vec4 v;\nvoid main() { gl_Position = mvp * p; v = c; }\n");
    const GLuint fs = CompileRaw(GL_FRAGMENT_SHADER, "#version 300 es\nin lowp vec4 v;\nout lowp vec4 o;\n"
                                                     "void main() { o = v; }\n");
    LinkRawProgram(program, vs, fs);

    const GLuint indexBuffer = CreateQuadIndexBuffer(kQuadsPerBatch);
    // The device's calls for one batch: its vertices from client memory or, for larger batches, into a
    // ring of three frames of buffers (the pool reuses after two); eleven attribute arrays of the 412-byte
    // vertex; one indexed draw.
    const int buffersPerFrame = 64;
    std::vector<GLuint> buffers(size_t(3 * buffersPerFrame));
    gGL.glGenBuffers(GLsizei(buffers.size()), buffers.data());
    const GLsizeiptr bytes = GLsizeiptr(kVerticesPerBatch * sizeof(ImmediateVertexGLES));
    std::vector<bool> created(buffers.size(), false);
    for (GLuint attribute = 0; attribute < 11; ++attribute)
        gGL.glEnableVertexAttribArray(attribute);

    std::vector<ImmediateVertexGLES> vertices(kVerticesPerBatch);
    float corners[kMaxQuadsPerBatch][4][2];
    for (int q = 0; q < kQuadsPerBatch; ++q)
        QuadCorners(q, corners[q]);
    int draws = 0;
    const GLsizei stride = GLsizei(sizeof(ImmediateVertexGLES));
    for (auto _ : state)
    {
        if (++draws % buffersPerFrame == 0)
            gGL.glFlush();
        ImmediateVertexGLES current = {};
        current.color[0] = 255;
        current.color[1] = 127;
        current.color[2] = 63;
        current.color[3] = 255;
        int n = 0;
        for (int q = 0; q < kQuadsPerBatch; ++q)
            for (const auto& corner : corners[q])
            {
                current.position[0] = corner[0];
                current.position[1] = corner[1];
                vertices[size_t(n++)] = current;
            }
        const uint8_t* base = nullptr;
        if (bytes >= kClientMemoryBytes)
        {
            const size_t slot = size_t(draws % int(buffers.size()));
            const GLuint buffer = buffers[slot];
            gGL.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            // Storage comes with the first write, as the pool's buffers get it.
            if (created[slot])
                gGL.glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
            else
                gGL.glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_DYNAMIC_DRAW);
            created[slot] = true;
            gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
            gGL.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        }
        else
        {
            gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
            base = reinterpret_cast<const uint8_t*>(vertices.data());
        }
        gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base);
        gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 24);
        gGL.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + 12);
        for (int set = 0; set < 8; ++set)
            gGL.glVertexAttribPointer(GLuint(3 + set), 3, GL_FLOAT, GL_FALSE, stride, base + 28 + 12 * set);
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        gGL.glDrawElements(GL_TRIANGLES, kQuadsPerBatch * 6, GL_UNSIGNED_SHORT, nullptr);
    }
    gGL.glFinish();
    state.SetItemsProcessed(state.iterations());
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
    gGL.glDeleteBuffers(1, &indexBuffer);
    gGL.glUseProgram(0);
    gGL.glDeleteShader(vs);
    gGL.glDeleteShader(fs);
    gGL.glDeleteProgram(program);
    Device()->InvalidateState();
}
BENCHMARK(BM_RawGLQuads)->Arg(1)->Arg(4);

// The same batches through the OpenGL ES 2 device (goal: within 1.3x of the raw GLSL ES 1.00 program's
// calls below). Its detection fills the process's capability record: each run swaps the ES 2 record in.
struct Gles2BenchmarkDevice
{
    GfxDeviceGLES20* device = nullptr;
    GraphicsCaps es2Caps, es3Caps;
    GLExtensionEntryPoints es2Entries, es3Entries;
};

Gles2BenchmarkDevice& Gles2Device()
{
    static Gles2BenchmarkDevice made = [] {
        Gles2BenchmarkDevice record;
        if (!Device())
            return record;
        record.es3Caps = gGraphicsCaps;
        record.es3Entries = gGLExtensions;
        LogCapture quiet;
        record.device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
        record.es2Caps = gGraphicsCaps;
        record.es2Entries = gGLExtensions;
        gGraphicsCaps = record.es3Caps;
        gGLExtensions = record.es3Entries;
        return record;
    }();
    return made;
}

// The ES 2 device's record is current while alive.
struct Gles2Scope
{
    Gles2BenchmarkDevice& d = Gles2Device();
    Gles2Scope()
    {
        gGraphicsCaps = d.es2Caps;
        gGLExtensions = d.es2Entries;
        gGL.glBindVertexArray(0);
        if (d.device)
            d.device->InvalidateState();
    }
    ~Gles2Scope()
    {
        gGraphicsCaps = d.es3Caps;
        gGLExtensions = d.es3Entries;
        Device()->InvalidateState();
    }
};

void BM_Gles2DeviceImmediateQuads(benchmark::State& state)
{
    Gles2Scope scope;
    if (!scope.d.device)
    {
        state.SkipWithError("no OpenGL ES 2 device");
        return;
    }
    RunImmediateQuadBatches(state, *scope.d.device, [] {});
}
BENCHMARK(BM_Gles2DeviceImmediateQuads)->Arg(1)->Arg(4);

void BM_RawGles2Quads(benchmark::State& state)
{
    const int kQuadsPerBatch = int(state.range(0));
    Gles2Scope scope;
    if (!scope.d.device)
    {
        state.SkipWithError("no OpenGL ES 2 context");
        return;
    }
    const GLuint program = gGL.glCreateProgram();
    const GLuint vs = CompileRaw(GL_VERTEX_SHADER, "uniform highp mat4 mvp;\nattribute highp vec4 p;\n"
                                                   "attribute lowp vec4 c;\nvarying lowp vec4 v;\n"
                                                   "void main() { gl_Position = mvp * p; v = c; }\n");
    const GLuint fs = CompileRaw(GL_FRAGMENT_SHADER, "varying lowp vec4 v;\nvoid main() { gl_FragColor = v; }\n");
    LinkRawProgram(program, vs, fs);
    const GLuint indexBuffer = CreateQuadIndexBufferGLES(1024);

    // The device's calls for one batch: the 124-byte vertices from client memory, every array disabled,
    // eleven pointed and enabled, one indexed draw, both buffers unbound, the arrays disabled again.
    enum { kStride = 124 };
    std::vector<uint8_t> vertices(size_t(kQuadsPerBatch) * 4 * kStride);
    float corners[kMaxQuadsPerBatch][4][2];
    for (int q = 0; q < kQuadsPerBatch; ++q)
        QuadCorners(q, corners[q]);
    int draws = 0;
    for (auto _ : state)
    {
        if (++draws % 64 == 0)
            gGL.glFlush();
        const uint8_t color[4] = {255, 127, 63, 255};
        int n = 0;
        for (int q = 0; q < kQuadsPerBatch; ++q)
            for (const auto& corner : corners[q])
            {
                uint8_t* out = vertices.data() + size_t(n++) * kStride;
                const float position[3] = {corner[0], corner[1], 0};
                std::memcpy(out, position, 12);
                std::memcpy(out + 24, color, 4);
            }
        for (GLuint a = 0; a < 11; ++a)
            gGL.glDisableVertexAttribArray(a);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        const uint8_t* base = vertices.data();
        gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, base);
        gGL.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, kStride, base + 12);
        gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, base + 24);
        for (int set = 0; set < 8; ++set)
            gGL.glVertexAttribPointer(GLuint(3 + set), 3, GL_FLOAT, GL_FALSE, kStride, base + 28 + 12 * set);
        for (GLuint a = 0; a < 11; ++a)
            gGL.glEnableVertexAttribArray(a);
        gGL.glDrawElements(GL_TRIANGLES, kQuadsPerBatch * 6, GL_UNSIGNED_SHORT, nullptr);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (GLuint a = 0; a < 11; ++a)
            gGL.glDisableVertexAttribArray(a);
    }
    gGL.glFinish();
    state.SetItemsProcessed(state.iterations());
    GLuint names[1] = {indexBuffer};
    gGL.glDeleteBuffers(1, names);
    gGL.glUseProgram(0);
    gGL.glDeleteShader(vs);
    gGL.glDeleteShader(fs);
    gGL.glDeleteProgram(program);
}
BENCHMARK(BM_RawGles2Quads)->Arg(1)->Arg(4);

// Texture upload of a 1024 x 1024 RGBA32 texture with its 11 mip levels: through the device, and as the
// raw glTexImage2D loop on the same context.
std::vector<uint8_t>& MipChainRGBA32()
{
    static std::vector<uint8_t> data(size_t(CalculateImageMipMapSize(1024, 1024, RGBA32)), 128);
    return data;
}

void BM_DeviceTextureUpload(benchmark::State& state)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    const std::vector<uint8_t>& data = MipChainRGBA32();
    const TextureID texture = GfxDevice::CreateTextureID();
    for (auto _ : state)
    {
        device->UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 1024, 1024, RGBA32, 11, 0, 0, 0,
                                0);
        gGL.glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    device->DeleteTexture(texture);
}
BENCHMARK(BM_DeviceTextureUpload)->Unit(benchmark::kMillisecond);

void BM_RawTexImage2DUpload(benchmark::State& state)
{
    if (!Device())
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    const std::vector<uint8_t>& data = MipChainRGBA32();
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        size_t offset = 0;
        for (int level = 0; level < 11; ++level)
        {
            const int edge = 1024 >> level;
            gGL.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             data.data() + offset);
            offset += size_t(edge) * size_t(edge) * 4;
        }
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 10);
        gGL.glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    gGL.glDeleteTextures(1, &texture);
    Device()->InvalidateState();
}
BENCHMARK(BM_RawTexImage2DUpload)->Unit(benchmark::kMillisecond);

// Skinning of 10,000 vertices (position and normal, two bones each, 32 bones): on the GPU by transform
// feedback, and with the processor's vector kernel.
enum
{
    kSkinVertices = 10000,
    kSkinBones = 32,
};

struct SkinSource
{
    std::vector<float> vertices;   // 6 floats a vertex
    std::vector<uint8_t> influences; // {w0, w1, i0, i1}
    std::vector<float> poses;
    SkinSource() : vertices(kSkinVertices * 6), influences(kSkinVertices * 16), poses(kSkinBones * 16, 0.0f)
    {
        for (int v = 0; v < kSkinVertices; ++v)
        {
            float* p = &vertices[size_t(v) * 6];
            p[0] = float(v % 100) * 0.01f;
            p[1] = float(v / 100) * 0.01f;
            p[2] = 0.0f;
            p[3] = 0.0f;
            p[4] = 0.0f;
            p[5] = 1.0f;
            const float weights[2] = {0.75f, 0.25f};
            const int32_t bones[2] = {v % kSkinBones, (v + 1) % kSkinBones};
            std::memcpy(&influences[size_t(v) * 16], weights, 8);
            std::memcpy(&influences[size_t(v) * 16 + 8], bones, 8);
        }
        for (int b = 0; b < kSkinBones; ++b)
        {
            float* m = &poses[size_t(b) * 16];
            m[0] = m[5] = m[10] = m[15] = 1.0f;
            m[12] = float(b) * 0.1f;
        }
    }
};

void BM_GPUSkinning(benchmark::State& state)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    static SkinSource source;
    VBO* destination = device->CreateVBO();
    VertexBufferData layout;
    layout.channels[0] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[1] = {0, 12, kChannelFormatFloat, 3};
    layout.streams[0].channelMask = 3;
    layout.streams[0].stride = 24;
    layout.vertexCount = kSkinVertices;
    destination->UpdateVertexData(layout);
    GPUSkinningInfo* info = device->CreateGPUSkinningInfo();
    info->SetVertexCount(kSkinVertices);
    info->SetChannelMask(3);
    info->SetStride(24);
    info->SetBonesPerVertex(2);
    info->SetDestVBO(destination);
    device->UpdateSkinSourceData(info, source.vertices.data(),
                                 reinterpret_cast<const BoneInfluence*>(source.influences.data()), true);
    for (auto _ : state)
    {
        device->UpdateSkinBonePoses(info, kSkinBones, source.poses.data());
        device->SkinOnGPU(info, true);
        gGL.glFinish();
        // A frame step lets the pooled buffers come back.
        GetBufferManagerGLES30().AdvanceFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
    device->DeleteGPUSkinningInfo(info);
    device->DeleteVBO(destination);
    // The device lives to the exit and never frees its skinning programs: freed here, where no skinning
    // is left.
    CleanupTransformFeedbackSkinning();
    device->InvalidateState();
}
BENCHMARK(BM_GPUSkinning)->Unit(benchmark::kMicrosecond);

void BM_ProcessorSkinning(benchmark::State& state)
{
    static SkinSource source;
    std::vector<Matrix4x4f> bones(kSkinBones);
    for (int b = 0; b < kSkinBones; ++b)
        bones[size_t(b)] = Matrix4x4f(&source.poses[size_t(b) * 16]);
    std::vector<float> out(kSkinVertices * 6);
    for (auto _ : state)
    {
        SkinVertices2BonesPosNormalSSE2(bones.data(), source.vertices.data(),
                                        source.vertices.data() + source.vertices.size(), source.influences.data(),
                                        out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}
BENCHMARK(BM_ProcessorSkinning)->Unit(benchmark::kMicrosecond);
// 10,000 still sprites (each the sprites' 20-byte source quad with its own world matrix and tint) drawn a
// frame in runs of at most 2048 indices, as the sprite renderer cuts its batches: through the device's
// dynamic batching, which transforms every sprite's vertices into the dynamic buffer each frame, and from
// static buffers filled once with the same vertices, which is what keeping still sprites on the device
// would draw. The quads are 2 x 2 pixels, so the vertex path costs, not the fill. Both must draw the
// same picture.

constexpr int kSprites = 10000;
constexpr int kSide = 256;
constexpr uint32_t kRunIndices = 2048;
constexpr uint32_t kChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

struct SourceVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(SourceVertex) == 20, "the sprites' source vertices");

struct Run
{
    size_t first;
    size_t count;
};

struct Sprites
{
    GfxDeviceGLES30* device = nullptr;
    ChannelBindings bindings;
    TextureCombinersHandle combiners;
    SourceVertex quad[4];
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<float> matrices; // 16 a sprite
    std::vector<DynamicBatchSpriteSource> sources;
    std::vector<Run> runs;
    std::vector<unsigned char> dynamicPicture;
};

Sprites& GetSprites()
{
    static Sprites* sprites = [] {
        Sprites* s = new Sprites();
        s->device = Device();
        if (s->device == nullptr)
            return s;
        s->bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        s->bindings.Bind(kShaderChannelColor, kVertexCompColor);
        s->combiners = CreateTextureCombinersGLES(0, nullptr, nullptr);
        // A quad of 2 x 2 pixels at the origin; each sprite's matrix moves it to its cell of a 100 x 100 grid.
        const float p = 4.0f / kSide;
        const SourceVertex quad[4] = {{0, 0, 0, 0, 0}, {0, p, 0, 0, 1}, {p, p, 0, 1, 1}, {p, 0, 0, 1, 0}};
        std::memcpy(s->quad, quad, sizeof quad);
        s->matrices.resize(size_t(kSprites) * 16);
        s->sources.resize(kSprites);
        for (int i = 0; i < kSprites; ++i)
        {
            float* m = &s->matrices[size_t(i) * 16];
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            std::memcpy(m, identity, sizeof identity);
            m[12] = -0.98f + float(i % 100) * 0.0195f;
            m[13] = -0.98f + float(i / 100) * 0.0195f;
            const uint32_t color = 0xFF000000u | uint32_t(i % 251) | uint32_t(i * 7 % 253) << 8 | 0x400000u;
            s->sources[size_t(i)] = {m, reinterpret_cast<const uint8_t*>(s->quad), s->indices, 4, 6, color};
        }
        const size_t perRun = kRunIndices / 6;
        for (size_t first = 0; first < size_t(kSprites); first += perRun)
            s->runs.push_back({first, std::min(perRun, size_t(kSprites) - first)});
        return s;
    }();
    return *sprites;
}

void BeginSpriteFrame(Sprites& s)
{
    const float black[4] = {0, 0, 0, 1};
    s.device->Clear(kGfxClearAll, black, 1.0f, 0);
    s.device->SetTextureCombinersThreadable(s.combiners, nullptr, nullptr);
}

void EndSpriteFrame()
{
    gGL.glFinish();
    // The pool gives a run's buffer back two frame steps after its draw.
    GetBufferManagerGLES30().AdvanceFrame();
}

std::vector<unsigned char> ReadSpritePicture()
{
    std::vector<unsigned char> picture(size_t(kSide) * kSide * 4);
    gGL.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    return picture;
}

// Pixels not black: 4 a sprite.
int LitPixels(const std::vector<unsigned char>& picture)
{
    int lit = 0;
    for (size_t i = 0; i < picture.size(); i += 4)
        lit += (picture[i] | picture[i + 1] | picture[i + 2]) != 0;
    return lit;
}

void BM_StillSpritesThroughDynamicBatches(benchmark::State& state)
{
    Sprites& s = GetSprites();
    if (s.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    s.device->InvalidateState();
    for (auto _ : state)
    {
        BeginSpriteFrame(s);
        for (const Run& run : s.runs)
        {
            if (!s.device->BeginDynamicBatching(s.bindings, kChannels, uint32_t(run.count * 4), uint32_t(run.count * 6),
                                                kPrimitiveTriangles))
                continue;
            s.device->DynamicBatchSprites(&s.sources[run.first], run.count);
            s.device->EndDynamicBatching(0);
        }
        EndSpriteFrame();
    }
    s.dynamicPicture = ReadSpritePicture();
    state.counters["litPixels"] = LitPixels(s.dynamicPicture);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}

void BM_StillSpritesFromStaticBuffers(benchmark::State& state)
{
    Sprites& s = GetSprites();
    if (s.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    s.device->InvalidateState();
    // Each run's vertices as the dynamic batch writes them, kept in a buffer of its own.
    const uint32_t stride = GetDefaultVertexStride(kChannels);
    std::vector<VBO*> buffers;
    for (const Run& run : s.runs)
    {
        std::vector<uint8_t> vertices(run.count * 4 * stride);
        std::vector<uint16_t> indices;
        for (size_t i = 0; i < run.count; ++i)
        {
            const DynamicBatchSpriteSource& sprite = s.sources[run.first + i];
            TransformSpriteVertices(sprite.matrix, sprite.vertices, 4, &vertices[i * 4 * stride], stride, sprite.color,
                                    false, false);
            for (uint16_t index : s.indices)
                indices.push_back(uint16_t(index + i * 4));
        }
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, uint8_t(GetDefaultChannelOffset(kChannels, kShaderChannelVertex)),
                                               kChannelFormatFloat, 3};
        data.channels[kShaderChannelColor] = {0, uint8_t(GetDefaultChannelOffset(kChannels, kShaderChannelColor)),
                                              kChannelFormatColor, 1};
        data.channels[kShaderChannelTexCoord0] = {
            0, uint8_t(GetDefaultChannelOffset(kChannels, kShaderChannelTexCoord0)), kChannelFormatFloat, 2};
        data.streams[0].channelMask = kChannels;
        data.streams[0].stride = stride;
        data.buffer = vertices.data();
        data.bufferSize = uint32_t(vertices.size());
        data.vertexCount = uint32_t(run.count * 4);
        VBO* vbo = s.device->CreateVBO();
        vbo->UpdateVertexData(data);
        IndexBufferData index;
        index.indices = indices.data();
        index.count = uint32_t(indices.size());
        vbo->UpdateIndexData(index);
        buffers.push_back(vbo);
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto _ : state)
    {
        BeginSpriteFrame(s);
        s.device->SetWorldMatrix(identity);
        for (size_t r = 0; r < buffers.size(); ++r)
            buffers[r]->DrawVBO(s.bindings, 0, uint32_t(s.runs[r].count * 6), kPrimitiveTriangles, 0,
                                uint32_t(s.runs[r].count * 4));
        EndSpriteFrame();
    }
    const std::vector<unsigned char> picture = ReadSpritePicture();
    for (VBO* vbo : buffers)
        s.device->DeleteVBO(vbo);
    state.counters["litPixels"] = LitPixels(picture);
    if (!s.dynamicPicture.empty() && picture != s.dynamicPicture)
        state.SkipWithError("the static buffers drew another picture than the dynamic batches");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}

BENCHMARK(BM_StillSpritesThroughDynamicBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillSpritesFromStaticBuffers)->Unit(benchmark::kMillisecond);
} // namespace
