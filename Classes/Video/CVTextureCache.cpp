/*
 * Answers the texture cache calls with fixed null, 0 or false results, so no cache, texture or
 * pixel buffer is ever created and there is nothing to flush or release.
 */
#include "Classes/Video/CVTextureCache.h"

namespace
{
// Written once at start; nothing here makes it true.
const bool kCVTextureCacheAvailable = false;
} // namespace

bool IsCVTextureCacheAvailable() { return kCVTextureCacheAvailable; }
void* CreateCVTextureCache() { return nullptr; }
void FlushCVTextureCache(void*) {}

void* CreateTextureFromCVTextureCache(void* cache, void* image, int, int)
{
    if (!kCVTextureCacheAvailable || cache == nullptr || image == nullptr)
        return nullptr;
    return nullptr;
}

unsigned GetGLTextureFromCVTextureCache(void*) { return 0; }
void* GetMetalTextureFromCVTextureCache(void*) { return nullptr; }
intptr_t GetTextureFromCVTextureCache(void*) { return 0; }
void* CreatePixelBufferForCVTextureCache(int, int) { return nullptr; }

// The null buffer is still written through pixelBuffer, so a caller's pointer never keeps an old
// value; a null pixelBuffer is accepted.
void* CreateReadableTextureFromCVTextureCache(void* cache, int width, int height, void** pixelBuffer)
{
    void* buffer = CreatePixelBufferForCVTextureCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

bool IsCVTextureFlipped(void*) { return false; }
