#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"

// Reads what the GPU samples from a GL texture, by drawing one pixel of the main frame buffer with a
// program of its own (the device's cached state is invalidated afterwards).
// The texel (x, y) of a level of a 2D texture.
Pixel FetchTexel2D(uint32_t texture, int level, int x, int y);
// The width and height of a level of a 2D texture, as the shader sees them.
void FetchLevelSize2D(uint32_t texture, int level, int& width, int& height);
