#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Pixels/TextureFormat.h"

// Software decoding of compressed texture data into RGBA32 pixels (bytes R, G, B, A), for devices that
// cannot sample a format and for reading compressed pixels on the processor.

// Decodes one mip level of PVRTC (PVRTC_RGB2 to PVRTC_RGBA4) or ETC2 (ETC2_RGB, ETC2_RGBA1, ETC2_RGBA8)
// data into destination, whose rows are destinationWidth * 4 bytes apart. Returns false and writes nothing
// for every other format.
// Only the sourceSize bytes at source are ever read: blocks that lie past them, wholly or in part, decode
// as if their missing bytes were zero (CalculateImageSize gives fewer bytes than whole blocks hold for ETC2
// edges that are not a multiple of 4).
// ETC2 reads ceil(width / 4) * ceil(height / 4) blocks (8 bytes each, 16 for ETC2_RGBA8) in row-major order
// and writes the pixels of those blocks that lie inside destinationWidth x destinationHeight.
// PVRTC reads a grid of max(2, width / 8 or 4) x max(2, height / 4) blocks of 8 bytes in twiddled order and
// writes the width x height pixels, clipped to the destination.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source,
                                   size_t sourceSize, int destinationWidth, int destinationHeight,
                                   uint8_t* destination);
// As above; the extra argument (a mip level in some callers) is ignored.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, int ignored, const uint8_t* source,
                                   size_t sourceSize, int destinationWidth, int destinationHeight,
                                   uint8_t* destination);

// Decodes one S3TC block (8 bytes for DXT1, 16 for DXT3 and DXT5) into its 16 texels, row-major within the
// block. DXT1 blocks whose first colour is not greater than the second use three colours and transparent
// black. Any other format gives 16 transparent black texels.
void DecodeDXTBlock(TextureFormat format, const uint8_t* block, ColorRGBA32 out[16]);
