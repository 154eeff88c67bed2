/*
 * Names pixel formats, fixed-function states and geometry as plain values that can be copied
 * freely and hold no resources. The enumerations are unscoped with 32-bit storage, so a value
 * turns into an integer by itself, while an integer needs a cast to come back. The structs are
 * aggregates without default values: one declared without an initializer inside a function holds
 * garbage until it is filled. Pixel formats link to memory sizes through the functions declared at
 * the end.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The value types and enumerations of the Metal-shaped layer. Only the values the engine and the shell
// use exist; numbers that the shell passes as plain integers (80, 252, 253; texture types 2 and 4) keep
// those values.

enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    // An sRGB variant, where one is listed, is its linear format plus one (70 and 71, 160 and
    // 161). Adding one blindly is wrong elsewhere: 90 has no 91, and 172 is the signed partner of
    // 170.
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Sint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRG32Sint = 104,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Sint = 124,
    MTLPixelFormatRGBA32Float = 125,
    // PVRTC blocks take 8 bytes and cover 8x4 pixels at 2 bits per pixel, 4x4 at 4 bits.
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    MTLPixelFormatPVRTC_RGB_4BPP = 162,
    MTLPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    MTLPixelFormatPVRTC_RGBA_2BPP = 164,
    MTLPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    MTLPixelFormatPVRTC_RGBA_4BPP = 166,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatEAC_R11Snorm = 172,
    MTLPixelFormatEAC_RG11Unorm = 174,
    MTLPixelFormatEAC_RG11Snorm = 176,
    MTLPixelFormatEAC_RGBA8 = 178,
    MTLPixelFormatEAC_RGBA8_sRGB = 179,
    // ETC2 RGB8 packs 4x4 pixels into 8 bytes, so a 5x5 level needs 2x2 blocks, or 32 bytes.
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8_sRGB = 181,
    MTLPixelFormatETC2_RGB8A1 = 182,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    // Depth and stencil are separate formats; no combined one is listed.
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};

enum MTLTextureType : uint32_t
{
    MTLTextureType2D = 2,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureType3D = 7,
};

// Zero is DontCare, so a zeroed value leaves the old contents undefined rather than loading them.
enum MTLLoadAction : uint32_t { MTLLoadActionDontCare = 0, MTLLoadActionLoad = 1, MTLLoadActionClear = 2 };
enum MTLStoreAction : uint32_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
};

enum MTLPrimitiveType : uint32_t
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};
// The value is not the index size; 2 << value gives the bytes, 2 for UInt16 and 4 for UInt32.
enum MTLIndexType : uint32_t { MTLIndexTypeUInt16 = 0, MTLIndexTypeUInt32 = 1 };
enum MTLCullMode : uint32_t { MTLCullModeNone = 0, MTLCullModeFront = 1, MTLCullModeBack = 2 };
enum MTLWinding : uint32_t { MTLWindingClockwise = 0, MTLWindingCounterClockwise = 1 };
enum MTLTriangleFillMode : uint32_t { MTLTriangleFillModeFill = 0, MTLTriangleFillModeLines = 1 };

enum MTLBlendFactor : uint32_t
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    // Scales colour by min(As, 1 - Ad) and alpha by 1: As 0.75 with Ad 0.5 gives 0.5.
    MTLBlendFactorSourceAlphaSaturated = 10,
};
enum MTLBlendOperation : uint32_t
{
    MTLBlendOperationAdd = 0,
    // Source minus destination; ReverseSubtract swaps the two. Min and Max ignore the blend
    // factors.
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};
// The values combine as bits: less 1, equal 2, greater 4. LessEqual is 1 + 2 = 3 and NotEqual 1 +
// 4 = 5.
enum MTLCompareFunction : uint32_t
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};
enum MTLStencilOperation : uint32_t
{
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    // At 255 in an 8-bit stencil the clamping form stays at 255, while IncrementWrap goes to 0.
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};

enum MTLSamplerMinMagFilter : uint32_t { MTLSamplerMinMagFilterNearest = 0, MTLSamplerMinMagFilterLinear = 1 };
enum MTLSamplerMipFilter : uint32_t
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};
enum MTLSamplerAddressMode : uint32_t { MTLSamplerAddressModeClampToEdge = 0, MTLSamplerAddressModeRepeat = 2 };

enum MTLVertexFormat : uint32_t
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    // Delivers a byte of 255 as the integer 255; UChar4Normalized delivers it as 1.0.
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
};
enum MTLVertexStepFunction : uint32_t { MTLVertexStepFunctionConstant = 0, MTLVertexStepFunctionPerVertex = 1 };

enum MTLCommandBufferStatus : uint32_t
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusCompleted = 4,
};

struct MTLClearColor
{
    double red, green, blue, alpha;
};
struct MTLViewport
{
    double originX, originY, width, height, znear, zfar;
};
// Fields are unsigned, so a negative origin must be clamped before it is stored: -1 would become
// 4294967295.
struct MTLScissorRect
{
    uint32_t x, y, width, height;
};
struct MTLOrigin
{
    uint32_t x, y, z;
};
struct MTLSize
{
    uint32_t width, height, depth;
};
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};
// Depth is 1, not 0, because a 2D region is one slice deep and zero would make it empty. Arguments
// are not checked against a texture.
inline MTLRegion MTLRegionMake2D(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}

// Bytes of one pixel of an uncompressed format, 0 for block-compressed and invalid formats.
uint32_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format);
// Bytes of one level of the given size, block-compressed formats counted in whole blocks.
size_t MTLPixelFormatImageBytes(MTLPixelFormat format, uint32_t width, uint32_t height);
// Tells compressed formats apart where a bytes-per-pixel result of 0 cannot, since invalid formats
// give 0 too.
bool MTLPixelFormatIsCompressed(MTLPixelFormat format);
