#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Metal/Metal.h"

// What the host-memory objects take from MetalFormats.cpp.

// The bytes of one pixel of a clear colour; false for formats a clear leaves zero-filled.
bool MetalEncodeClearColor(MTLPixelFormat format, const MTLClearColor& color, uint8_t out[16]);
// A library's text checked for balanced brackets, with its entry points found by name (kind 1 vertex,
// 2 fragment, 3 kernel): the compiler's message, or empty when it compiles.
std::string MetalCheckLibrarySource(const std::string& source, std::vector<std::pair<std::string, int>>& entries);
