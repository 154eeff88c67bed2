#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCommandList.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"

// The fixed blocks of the command stream, laid out for this process: both threads share one address
// space, so records travel by address and a pointer takes 8 bytes. Blocks holding only 32-bit words keep
// their sizes on any target; blocks with pointers grow with them.
template<int N>
struct GfxWords
{
    int32_t v[N];
};
template<int N>
struct GfxFloats
{
    float v[N];
};
struct GfxVectorBlock
{
    float v[4];
};
struct GfxMatrixBlock
{
    float m[16];
};
// The payload of a command that carries none.
struct GfxNoPayload
{
};
template<>
inline void WriteGfxValue<GfxNoPayload>(CommandStreamBuffer&, const GfxNoPayload&)
{
}
template<>
inline GfxNoPayload ReadGfxValue<GfxNoPayload>(CommandStreamBuffer&)
{
    return {};
}
// The four or sixteen floats at the address as a block.
inline GfxVectorBlock GfxVector(const float* v)
{
    GfxVectorBlock block;
    std::memcpy(block.v, v, sizeof(block.v));
    return block;
}
inline GfxMatrixBlock GfxMatrix(const float* m)
{
    GfxMatrixBlock block;
    std::memcpy(block.m, m, sizeof(block.m));
    return block;
}

struct GfxCmdClear
{
    int32_t flags; // 1 colour, 2 depth, 4 stencil
    GfxVectorBlock color;
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28);

struct GfxCmdRect
{
    int32_t x, y, width, height;
};

struct GfxCmdSetTexture
{
    int32_t shaderType, unit, samplerUnit, texture, dimension;
    float bias;
};
static_assert(sizeof(GfxCmdSetTexture) == 24);

struct GfxCmdSetTextureParams
{
    int32_t texture, dimension, filter, wrap, anisoLevel;
    uint8_t hasMipMap, padding[3];
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdSetTextureParams) == 28);

struct GfxCmdSetTextureTransform
{
    int32_t unit, dimension, texGen;
    uint8_t identity, padding[3];
    GfxMatrixBlock matrix;
};
static_assert(sizeof(GfxCmdSetTextureTransform) == 80);

struct GfxCmdSetMaterial
{
    GfxVectorBlock ambient, diffuse, specular, emissive;
    float shininess;
};
static_assert(sizeof(GfxCmdSetMaterial) == 68);

struct GfxCmdUploadTexture2D
{
    int32_t texture, dimension, dataSize, width, height, format, mipCount;
    uint32_t uploadFlags;
    int32_t skipMipLevels, usageMode, colorSpace;
};
static_assert(sizeof(GfxCmdUploadTexture2D) == 44);

struct GfxCmdUploadTextureSubData2D
{
    int32_t texture, dataSize, mipLevel, x, y, width, height, format, colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureSubData2D) == 36);

// Bit 0: signal the present semaphore when done; bit 8: a 40-byte frame data record follows.
struct GfxCmdPresentFrame
{
    int32_t flags;
    int32_t presentCount;
};
enum
{
    kGfxPresentSignal = 1,
    kGfxPresentWithData = 1 << 8,
};

// 24 bytes with 32-bit addresses; 32 here.
struct GfxCmdCaptureScreenshot
{
    int32_t left, bottom, width, height;
    uint8_t* rgba32;
    bool* result;
};
static_assert(sizeof(GfxCmdCaptureScreenshot) == 32);

struct GfxCmdImmediateTexCoord
{
    int32_t unit;
    float x, y, z;
};

struct RenderSurfaceBase;

// The eight words of CreateRenderColorSurface (the sixth is not used) and the seven of the depth form.
struct GfxCmdCreateColorSurface
{
    int32_t texture, width, height, samples, dimension, unused, format;
    uint32_t createFlags;
};
static_assert(sizeof(GfxCmdCreateColorSurface) == 32);
struct GfxCmdCreateDepthSurface
{
    int32_t texture, width, height, samples, dimension, depthFormat;
    uint32_t createFlags;
};
static_assert(sizeof(GfxCmdCreateDepthSurface) == 28);

// 32 bytes with 32-bit addresses; 56 here.
struct GfxCmdSetRenderTargets
{
    RenderSurfaceBase* color[4];
    RenderSurfaceBase* depth;
    int32_t count, mipLevel, face;
};
static_assert(sizeof(GfxCmdSetRenderTargets) == 56);

// 24 bytes with 32-bit addresses; 32 here.
struct GfxCmdGrabIntoRenderTexture
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxCmdGrabIntoRenderTexture) == 32);

// The compute commands gather their entries into tables of this many; larger counts are refused.
constexpr uint32_t kGfxMaxComputeEntries = 16;

// The six arguments and the answer's cell, preset to 1 and 1 (28 bytes with 32-bit addresses; 32 here).
struct GfxCmdTextureSizeAlignment
{
    int32_t args[6];
    int32_t* result;
};
static_assert(sizeof(GfxCmdTextureSizeAlignment) == 32);

// --- Programs, combiners and property blocks ---
class CreateGpuProgramOutput;
class GpuProgram;
class GpuProgramFogVariants;
class GpuProgramParameters;
class ImageReference;
class VBO;
struct TextureStageBinding;

// The program's source and the caller's output stay the caller's while it waits for the answer.
struct GfxCmdCreateGpuProgram
{
    const EngineString* source;
    CreateGpuProgramOutput* output;
    GpuProgram** result;
};

struct GfxCmdCreateShaderParameters
{
    GpuProgramFogVariants* program;
    int32_t fogMode;
};

// Per shader type the program, its parameters for the fog variant and the size of the values that follow
// (72 bytes with 32-bit addresses; 120 here).
struct GfxCmdSetShaders
{
    GpuProgram* programs[6];
    const GpuProgramParameters* params[6];
    int32_t valueSizes[6];
};
static_assert(sizeof(GfxCmdSetShaders) == 120);

// The client's record of texture combiners: the real handle the render thread stores, and the stages.
struct GfxClientCombiners
{
    TextureCombinersHandle real = nullptr;
    TextureStageBinding* stages = nullptr;
    int32_t count = 0;
    uint8_t hasVertexColorOrLighting = 0;
    uint8_t usesAddSpecular = 0;
};

struct GfxCmdReadbackImage
{
    ImageReference* image;
    int32_t left, bottom, width, height, destX, destY;
    bool* result;
};

struct GfxCmdUploadTextureCube
{
    int32_t texture, dataSize, faceDataSize, size, format, mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureCube) == 32);

struct GfxCmdUploadTexture3D
{
    int32_t texture, dataSize, width, height, depth, format, mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(GfxCmdUploadTexture3D) == 32);

struct GfxCmdUploadTextureData
{
    int32_t a, b, c, d, dataSize, e;
};
static_assert(sizeof(GfxCmdUploadTextureData) == 24);

// --- Threaded vertex buffers ---
// The cell's address, then the record (84 bytes with 32-bit addresses; 88 here).
static_assert(sizeof(VertexBufferData) == 88);

struct GfxCmdVBOUpdateIndexData
{
    VBO** cell;
    int32_t count;
    uint32_t reserved;
};

// 64 bytes with 32-bit addresses; 72 here.
struct GfxCmdVBODraw
{
    VBO** cell;
    ChannelBindings channels;
    uint32_t firstIndexByte, indexCount;
    int32_t topology;
    uint32_t firstVertex, vertexCount;
};
static_assert(sizeof(GfxCmdVBODraw) == 72);

struct GfxCmdVBODrawCustomIndexed
{
    VBO** cell;
    ChannelBindings channels;
    uint32_t indexCount;
    int32_t topology;
    uint32_t rangeBegin, rangeEnd, drawVertexCount;
};
static_assert(sizeof(GfxCmdVBODrawCustomIndexed) == 72);

struct GfxCmdVBOStream
{
    VBO** cell;
    int32_t stream, value;
};

struct GfxCmdDynamicChunk
{
    uint32_t channelMask, stride, vertexCount, indexCount;
    int32_t renderMode;
};
static_assert(sizeof(GfxCmdDynamicChunk) == 20);

// --- Batching and skinning ---
// The records these blocks carry point into the caller's meshes and sprites: the render thread reads them
// there, and the callers fence them before they change (Mesh::WaitOnRenderThreadUse, the sprites' fences).
struct GfxCmdBeginStaticBatching
{
    ChannelBindings channels;
    int32_t topology;
};
static_assert(sizeof(GfxCmdBeginStaticBatching) == 44);

// 28 bytes with 32-bit addresses; 32 here.
struct GfxCmdStaticBatchMesh
{
    uint32_t firstVertex, vertexCount;
    BatchIndexData indices;
    int32_t firstIndexByte, indexCount;
};
static_assert(sizeof(GfxCmdStaticBatchMesh) == 32);

// 76 bytes with 32-bit addresses; 80 here.
struct GfxCmdEndStaticBatching
{
    VBO** cell;
    float matrix[16];
    uint32_t transformType;
    int32_t sourceChannels;
};
static_assert(sizeof(GfxCmdEndStaticBatching) == 80);

struct GfxCmdBeginDynamicBatching
{
    ChannelBindings channels;
    uint32_t channelMask, maxVertices, maxIndices;
    int32_t topology;
};
static_assert(sizeof(GfxCmdBeginDynamicBatching) == 56);

// The mesh's layout travels by value (callers describe it in records of their own stack), its vertex and
// index data by address (176 bytes with 32-bit addresses; 184 here).
struct GfxCmdDynamicBatchMesh
{
    float matrix[16];
    VertexBufferData vertices;
    uint32_t firstVertex, vertexCount;
    BatchIndexData indices;
    uint32_t firstIndexByte, indexCount;
};
static_assert(sizeof(GfxCmdDynamicBatchMesh) == 184);

// The matrix, then the sprite's vertices, indices, their counts and the tint (84 bytes with 32-bit
// addresses; 96 here with the pointers first and the padding at the end).
struct GfxCmdDynamicBatchSprite
{
    float matrix[16];
    const uint8_t* vertices;
    const uint16_t* indices;
    uint32_t vertexCount, indexCount, color, padding;
};
static_assert(sizeof(GfxCmdDynamicBatchSprite) == 96);

// The skinning record (72 bytes with 32-bit addresses), then the destination buffer's handle cell.
struct GfxCmdSkinMesh
{
    alignas(8) uint8_t info[kGfxSkinMeshInfoSize];
    VBO** cell;
};
static_assert(sizeof(GfxCmdSkinMesh) == kGfxSkinMeshInfoSize + 8);

// --- The Value rows of the command list ---
enum GfxCommandFlow
{
    kGfxFlowQueue,
    kGfxFlowPublish,
    kGfxFlowWait,
};

// Per Value row: the operation it calls, its payload, the payload made from the operation's arguments, and
// the arguments given back to a callee from a payload read.
#define GFX_VALUE_ROW(name, ret, flow, client, params, args, payload, fields, unpack) \
    template<> \
    struct GfxCommandTraits<kGfxCmd_##name> \
    { \
        using Result = ret; \
        using Payload = payload; \
        static constexpr GfxCommandFlow kFlow = kGfxFlow##flow; \
        static constexpr auto kOperation = &GfxDevice::name; \
        static Payload Pack params { return Payload{GFX_EXPAND_ARGS fields}; } \
        template<class F> \
        static decltype(auto) Unpack([[maybe_unused]] const Payload& p, F&& f) \
        { \
            return f unpack; \
        } \
    };
GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW
