#pragma once

#include <cstdint>

#include "Runtime/Pixels/ImageBlitter.h"

struct PixelConverter;
// Converts or scales one destination row.
typedef void (*PixelRowFunction)(const PixelConverter& converter, const BlitRow& row);

// Blit types handed over by the blit entry.
enum PixelConverterType : uint32_t
{
    kPixelConvertScale = 1,          // nearest scale, same layout
    kPixelConvert = 2,               // convert
    kPixelConvertScaled = 3,         // convert with nearest scale
    kPixelConvertBilinear = 5,       // bilinear scale, same layout
};

// One channel move: ((p >> right) << left) & mask; shifts of 32 or more give 0.
struct PixelChannelMove
{
    uint32_t left, right, mask;
};

// The converter of one blit, filled by SetupPixelConverter.
struct PixelConverter
{
    PixelChannelMove red, green, blue, alpha;
    PixelChannelMove grey;  // 8-bit grey into an alpha-only destination, or the grey slot when scaling
    uint32_t alphaFill;     // ORed into every converted pixel
    PixelFormatDescription destination;
    PixelFormatDescription source;
    uint32_t type;
    PixelRowFunction rowFunction; // null when no converter exists
};

// Luminance table: entry i holds the blue, green and red contributions of the 8-bit value i (in that byte
// order) and 0; the grey of (r, g, b) is entry[r].red + entry[g].green + entry[b].blue.
struct LuminanceEntry
{
    uint8_t blue, green, red, unused;
};
const LuminanceEntry* GetLuminanceTable();

// Fills the converter for a blit of the given type; the row function stays null for layouts wider than
// 32 bits per pixel, layouts without bytes, or types other than 1, 2, 3 and 5.
void SetupPixelConverter(PixelConverter& converter, const PixelFormatDescription& destination,
                         const PixelFormatDescription& source, uint32_t type);
// One pixel through the generic conversion parameters of the converter (types 2 and 3).
uint32_t ConvertPixelGeneric(const PixelConverter& converter, uint32_t pixel);
