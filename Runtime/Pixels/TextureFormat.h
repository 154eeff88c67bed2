#pragma once

#include <cstddef>
#include <cstdint>

class ImageReference;

// The pixel format numbering shared by textures, images, render textures, the blitter and the graphics
// devices. It is a plain 32-bit number: values outside the list are representable and are rejected by
// IsValidTextureFormat.
enum TextureFormat : int32_t
{
    Alpha8 = 1,     // one 8-bit alpha channel
    ARGB4444 = 2,   // 16-bit, 4 bits per channel, alpha in the top nibble
    RGB24 = 3,      // bytes R, G, B
    RGBA32 = 4,     // bytes R, G, B, A
    ARGB32 = 5,     // bytes A, R, G, B
    ARGBFloat = 6,  // four 32-bit floats A, R, G, B
    RGB565 = 7,     // 16-bit 5-6-5
    BGR24 = 8,      // bytes B, G, R
    Alpha16 = 9,    // one 16-bit channel
    DXT1 = 10,      // S3TC, 8-byte 4x4 blocks
    DXT3 = 11,      // S3TC, 16-byte 4x4 blocks
    DXT5 = 12,      // S3TC, 16-byte 4x4 blocks
    RGBA4444 = 13,  // 16-bit, 4 bits per channel, red in the top nibble
    BGRA32 = 14,    // bytes B, G, R, A
    RGBAHalf = 17,  // four 16-bit half floats R, G, B, A
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    ATC_RGB4 = 35,
    ATC_RGBA8 = 36,
    ATF_RGB_DXT1 = 38, // container formats: no size of their own
    ATF_RGBA_JPG = 39,
    ATF_RGB_JPG = 40,
    EAC_R = 41,
    EAC_R_SIGNED = 42,
    EAC_RG = 43,
    EAC_RG_SIGNED = 44,
    ETC2_RGB = 45,
    ETC2_RGBA1 = 46,
    ETC2_RGBA8 = 47,
    ASTC_RGB_4x4 = 48,
    ASTC_RGB_5x5 = 49,
    ASTC_RGB_6x6 = 50,
    ASTC_RGB_8x8 = 51,
    ASTC_RGB_10x10 = 52,
    ASTC_RGB_12x12 = 53,
    ASTC_RGBA_4x4 = 54,
    ASTC_RGBA_5x5 = 55,
    ASTC_RGBA_6x6 = 56,
    ASTC_RGBA_8x8 = 57,
    ASTC_RGBA_10x10 = 58,
    ASTC_RGBA_12x12 = 59,
};

// True for the values a texture accepts: 1 to 14, 17, 30 to 36 and 38 to 59.
bool IsValidTextureFormat(TextureFormat format);
// True for the block-compressed and container formats: 10 to 12, 30 to 36 and 38 to 59.
bool IsCompressedTextureFormat(TextureFormat format);
// Bytes per pixel; 0 for compressed formats and invalid values.
int GetBytesFromTextureFormat(TextureFormat format);
// width x bytes per pixel. Sizes are 64-bit: a hostile header cannot wrap them.
int64_t GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
// Spare bytes that image buffers allocate after their pixel data (16).
int GetImagePadding();
// Edge in pixels that sizes are rounded up to before upload: 4 for DXT, ETC, ATC and EAC, else 1.
int GetTextureFormatBlockSize(TextureFormat format);
// Smallest mip edge the format stores: 16 for PVRTC 2 bpp, 8 for PVRTC 4 bpp, 4 for the 4x4 block formats, else 1.
int GetMinimumTextureMipSize(TextureFormat format);

// Byte size of one width x height image.
int64_t CalculateImageSize(int width, int height, TextureFormat format);
// As CalculateImageSize, counting RGB24 and BGR24 as 4 bytes per pixel: the size the device receives.
int64_t CalculateUploadImageSize(int width, int height, TextureFormat format);
// 1 + floor(log2(max(width, height, depth))); 0 when all are 0.
int CalculateMipMapCount3D(int width, int height, int depth);
// Bytes of the mip levels 0 .. level - 1, i.e. the offset of the given level.
int64_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
// Bytes of a full 2D mip chain.
int64_t CalculateImageMipMapSize(int width, int height, TextureFormat format);
// The most bytes that one image, texture level or mip chain may take: larger sizes come only from
// hostile or broken headers and are refused before anything is allocated or copied.
inline constexpr int64_t kMaxTextureDataSize = 0x7FFFFFFF;
// True when bytes is a size that fits; otherwise logs "<what> of <width> x <height> pixels in format
// <format> is too large (<bytes> bytes)." and answers false.
bool CheckTextureDataSize(const char* what, int width, int height, TextureFormat format, int64_t bytes);

// Builds mip levels 1 and up in place after level 0 (slices of a volume one after another), averaging
// each 2x2 (and for volumes 2x2x2) block. Uncompressed formats only.
void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format);
// Copies the block rows of a width x height image into a block buffer of destinationWidth x destinationHeight;
// with clear set the rest of every destination row and the remaining rows are zeroed. At most sourceBytes
// are read and destinationBytes written: where a format's image size is smaller than its whole blocks,
// the blocks past the data are not copied (and zeroed with clear).
void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, size_t sourceBytes, int width, int height,
                          uint8_t* destination, size_t destinationBytes, int destinationWidth, int destinationHeight,
                          bool clear);
// Rewrites the DXT1 blocks of a width x height image as DXT5 blocks with an opaque alpha block, into a block
// buffer destinationWidth pixels wide.
void ExpandDXT1ToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);
// Fills the pixels of the view outside the used rectangle (usedWidth x usedHeight at the origin) by
// repeating its last column and row.
void PadImageEdges(ImageReference& image, int usedWidth, int usedHeight);

// The colour formats of render textures, numbered apart from TextureFormat; the devices' format tables
// and the capability records are indexed by them.
enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,      // 8 bits per channel
    kRTFormatDepth = 1,       // depth, sampled as a depth texture
    kRTFormatARGBHalf = 2,    // 16-bit floats per channel
    kRTFormatShadowMap = 3,   // depth for shadow-map comparison
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,     // the device's default format, replaced by it when set
    kRTFormatARGB2101010 = 8,
    kRTFormatDefaultHDR = 9,  // the device's default high-range format, replaced by it in the temporary pool
    kRTFormatARGB64 = 10,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatARGBInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatBGRA32 = 20,
    kRTFormatCount = 21,
};

// The depth buffers of render textures.
enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24Stencil = 2, // 24-bit depth with stencil
    kDepthFormatCount = 3,
};

// True for the depth formats kRTFormatDepth and kRTFormatShadowMap.
bool IsDepthRenderTextureFormat(int renderTextureFormat);
// The formats that not every device can filter: the depth formats and the half-float ones.
bool IsNonFilterableRenderTextureFormat(int renderTextureFormat);
