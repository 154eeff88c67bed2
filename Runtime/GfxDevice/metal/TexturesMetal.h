#pragma once

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct MetalTextureEntry;

// The texture registry: engine texture ids to pool entries through the process-wide id map.
enum { kMetalTextureEntriesPerBlock = 255 };
MetalTextureEntry* NewMetalTextureEntry(MTLRef<MTLTexture> texture);
void FreeMetalTextureEntry(MetalTextureEntry* entry);
int MetalTextureEntryBlockCount();
// Frees every block (entries still in use with them).
void ReleaseMetalTextureEntryPool();
void RegisterMetalTexture(TextureID id, MTLRef<MTLTexture> texture, bool renderTarget);
void UnregisterMetalTexture(TextureID id);
MTLRef<MTLTexture> GetMetalNativeTexture(TextureID id);

// The format mappings: engine texture format (and the format its pixels are uploaded in), render-texture
// format, and the engine format a read-back texture arrives in.
MTLPixelFormat MetalPixelFormatForTexture(int format, bool srgb, int& uploadFormat);
MTLPixelFormat MetalPixelFormatForRenderTexture(int format, bool srgb);
int MetalReadbackTextureFormat(MTLPixelFormat format);
