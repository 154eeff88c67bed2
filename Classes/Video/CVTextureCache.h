#pragma once

#include <cstdint>

// Shared pixel memory between the processor and the GPU. This platform has no such cache: every function
// answers "unavailable" (null, 0, false) and callers take their upload path.
// The availability flag (the engine asks it through the shell interface).
bool IsCVTextureCacheAvailable();
void* CreateCVTextureCache();
void FlushCVTextureCache(void* cache);
void* CreateTextureFromCVTextureCache(void* cache, void* image, int width, int height);
unsigned GetGLTextureFromCVTextureCache(void* cacheTexture);
void* GetMetalTextureFromCVTextureCache(void* cacheTexture);
intptr_t GetTextureFromCVTextureCache(void* cacheTexture);
void* CreatePixelBufferForCVTextureCache(int width, int height);
void* CreateReadableTextureFromCVTextureCache(void* cache, int width, int height, void** pixelBuffer);
bool IsCVTextureFlipped(void* cacheTexture);
