#pragma once

// The text kit's distance-field font, made from a font file: every glyph rendered by FreeType's
// distance-field renderer into one Alpha8 atlas, with the face metrics and the kerning pairs. Plain
// data only; FreeType stays in the source.

#include <cstdint>
#include <string>
#include <vector>

struct SdfGlyph
{
    uint32_t code = 0;
    // The bitmap's rectangle in the atlas, y counted from the atlas top.
    int x = 0, y = 0, width = 0, height = 0;
    // Pen to the bitmap's left edge; baseline up to its top; the advance.
    float left = 0, top = 0, advance = 0;
};

struct SdfKerning
{
    uint32_t left = 0, right = 0;
    float offset = 0;
};

struct SdfFontData
{
    std::string familyName;
    int pixelSize = 0;
    int spread = 0;
    float ascender = 0, descender = 0, lineHeight = 0, underline = 0, underlineThickness = 0;
    int atlasWidth = 0, atlasHeight = 0;
    // Rows from the atlas bottom (the texture's order), one byte a texel: 128 on the outline, more inside.
    std::vector<uint8_t> atlas;
    std::vector<SdfGlyph> glyphs;
    std::vector<SdfKerning> kerning;
};

// Renders the codes at pixelSize with the field's spread in pixels; false with an error logged when
// the file cannot be read or a glyph not rendered.
bool BuildSdfFont(const std::string& fontPath, int pixelSize, int spread, const std::vector<uint32_t>& codes,
                  SdfFontData& out);
