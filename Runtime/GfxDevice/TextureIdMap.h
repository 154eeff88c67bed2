#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Engine texture id to native texture (a GL texture name, or a device's own entry), process-wide. Set up
// by the first device and never torn down by a device.
namespace TextureIdMap
{
void Initialize();
// Inserts or replaces the native texture of an id.
void UpdateTexture(TextureID id, intptr_t nativeTexture);
void RemoveTexture(TextureID id);
// The native texture of an id, 0 when absent.
intptr_t QueryNativeTexture(TextureID id);
}
