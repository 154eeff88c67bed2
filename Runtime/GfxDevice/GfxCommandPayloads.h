#pragma once

#include <cstdint>

// The fixed blocks of the command stream, laid out for this process: both threads share one address
// space, so records travel by address and a pointer takes 8 bytes. Blocks holding only 32-bit words keep
// their sizes on any target; blocks with pointers grow with them.
struct GfxCmdClear
{
    int32_t flags; // 1 colour, 2 depth, 4 stencil
    float color[4];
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
    float matrix[16];
};
static_assert(sizeof(GfxCmdSetTextureTransform) == 80);

struct GfxCmdSetMaterial
{
    float ambient[4], diffuse[4], specular[4], emissive[4];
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
