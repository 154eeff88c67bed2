#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

// A format change of rich text: where its tag starts, how many characters the tag takes, and what it sets.
enum TextFormatFlags
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatQuad = 32,
    kFormatClosing = 0x8000,
};

struct TextFormatChange
{
    int32_t start = 0;
    int32_t length = 0; // 0 for the closing entry a quad adds
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    Rectf quadRect{0, 0, 1, 1};
    uint16_t flags = 0;
};

// The format changes of the text's tags ("b", "i", "color", "size", "material", "quad"; names in any case),
// in text order. Empty when the tags are not properly nested: the markup is then plain text.
std::vector<TextFormatChange> ParseRichText(const uint16_t* text, int length);
// A colour value: "#" with 3, 4, 6 or 8 hex digits, or a colour name; anything else is white.
ColorRGBA32 ParseRichTextColor(const uint16_t* value, int length);
