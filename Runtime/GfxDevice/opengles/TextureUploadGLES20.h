#pragma once

#include <cstdint>

#include "Runtime/Pixels/TextureFormat.h"

// How the OpenGL ES 2 device uploads each engine texture format.
struct TextureFormatInfoGLES20
{
    int glFormat;     // -1: no GL format
    int srgbFormat;   // -1: none
    int glType;       // 0 for compressed formats
    int fallback;     // the upload format when the driver cannot take this one; 0 means RGBA32
};

// The row of an engine texture format; formats outside the table get the empty row (fallback RGBA32).
const TextureFormatInfoGLES20& GetTextureFormatInfoGLES20(TextureFormat format);
bool IsCompressedFormatGLES20(TextureFormat format);
// The format a source of this format is uploaded as: itself when the driver takes it, else its fallback.
TextureFormat ChooseUploadFormatGLES20(TextureFormat format);
// Bytes of one compressed level of the size.
int64_t CompressedImageSizeGLES20(int width, int height, TextureFormat format);

struct TextureUploadGLES20
{
    uint32_t target;    // GL_TEXTURE_2D or a cube face
    TextureFormat format;
    int colorSpace;     // 1 and 2 ask for sRGB
    int width, height;  // of the source's first level
    int mipCount;
    int skipMipLevels;  // levels left out at the top (2D only)
    bool limitToMaxSize; // leave out levels larger than the maximum texture size (2D only)
};

// Uploads the levels of one image to the bound texture, converting or decompressing where the driver lacks
// the format. Returns the source bytes consumed (the texture's memory) and the number of GL levels made;
// stops with an error on a format without GL form or when the data runs out.
int64_t UploadTextureLevelsGLES20(const TextureUploadGLES20& upload, const uint8_t* data, int64_t dataSize,
                                  int* glLevels);
