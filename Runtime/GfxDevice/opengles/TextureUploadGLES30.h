#pragma once

#include <cstdint>

#include "Runtime/Pixels/TextureFormat.h"

// How the OpenGL ES 3 device stores each engine texture format.
enum TextureFormatKindGLES30
{
    kTexFormatNoGL = 0,
    kTexFormatPlain = 1,
    kTexFormatConverted = 2,
    kTexFormatCompressed = 3,
};

struct TextureFormatInfoGLES30
{
    int kind;
    uint32_t internalFormat;
    uint32_t srgbInternalFormat; // 0 when the format has no sRGB form
    uint32_t pixelFormat;
    uint32_t pixelType;
    TextureFormat convertTo; // converted formats only
};

// The row of an engine texture format; formats outside 0..59 get the empty row.
const TextureFormatInfoGLES30& GetTextureFormatInfoGLES30(TextureFormat format);
// "PVRTC", "DXT", "ETC1", "ATC", "EAC", "ETC2" or "UNKNOWN".
const char* GetCompressedFormatFamilyName(TextureFormat format);
// Whether the driver samples the format as it is (the capability flag for compressed formats).
bool IsTextureFormatSupportedGLES30(TextureFormat format);
// Colour spaces 1 and 2 ask for the sRGB internal format.
inline bool IsSRGBColorSpaceGLES30(int colorSpace)
{
    return colorSpace == 1 || colorSpace == 2;
}

// Decodes one width x height level of compressed data into RGBA32 rows destinationWidth pixels wide.
bool DecompressToRGBA32GLES30(TextureFormat format, int width, int height, const uint8_t* source, int64_t sourceSize,
                              int destinationWidth, int destinationHeight, uint8_t* destination);

// Uploads levels of a 2D image or one cube face to the bound texture on target, starting at the base size,
// by the path of the format's kind. Stops early when the data runs out. Returns the device bytes used and
// the number of levels uploaded.
int64_t UploadTextureLevelsGLES30(uint32_t target, TextureFormat format, bool srgb, int width, int height,
                                  int levels, const uint8_t* data, int64_t dataSize, int* uploadedLevels);
