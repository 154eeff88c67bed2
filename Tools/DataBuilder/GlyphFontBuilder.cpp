/*
 * Opens a font file with FreeType and turns a list of codes into an SdfFontData. Metrics, glyph
 * fields and kerning are copied out while the face is open; face and library are then released,
 * and packing works on the copies alone. Packing tries growing atlas sizes, settles the glyph
 * rectangles and writes the fields in the texture's row order.
 */
#include "Tools/DataBuilder/GlyphFontBuilder.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Foundation/Logging/LogAssert.h"

namespace
{
// Holds its own copy of the field, without row padding, because FreeType reuses the face's one
// glyph slot at the next load.
struct Rendered
{
    SdfGlyph glyph;
    std::vector<uint8_t> pixels; // top row first
};

// Shelves left to right, rows top to bottom, one texel of gap so that rectangles never touch.
bool Pack(std::vector<Rendered>& glyphs, int width, int height)
{
    // Starts afresh on a call, so a larger size can be tried after a failure left some positions
    // set. In a width of 256, glyphs 100, 100 and 60 wide get x 0 and 101, then the third would
    // end at 262 and opens a new shelf.
    int x = 0, y = 0, shelf = 0;
    for (Rendered& r : glyphs)
    {
        if (r.glyph.width == 0 || r.glyph.height == 0)
            continue;
        if (x + r.glyph.width > width)
        {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        if (y + r.glyph.height > height || r.glyph.width > width)
            return false;
        r.glyph.x = x;
        r.glyph.y = y;
        x += r.glyph.width + 1;
        shelf = std::max(shelf, r.glyph.height);
    }
    return true;
}
// The face's metrics at the pixel size, in pixels.
void ReadMetrics(FT_Face face, SdfFontData& out)
{
    // FreeType gives these in 64ths of a pixel, so 1216 becomes 19. The underline values are in
    // font units and need y_scale first.
    const FT_Size_Metrics& metrics = face->size->metrics;
    out.ascender = float(metrics.ascender) / 64;
    out.descender = float(metrics.descender) / 64;
    out.lineHeight = float(metrics.height) / 64;
    out.underline = float(FT_MulFix(face->underline_position, metrics.y_scale)) / 64;
    out.underlineThickness = float(FT_MulFix(face->underline_thickness, metrics.y_scale)) / 64;
}

// One glyph's distance field; false (logged) when the face has none for the code or cannot render it.
bool RenderGlyph(FT_Face face, const std::string& fontPath, uint32_t code, Rendered& r)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
    {
        ZANTH_LOG_ERROR("The font '%s' has no glyph for U+%04X", fontPath.c_str(), code);
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    r.glyph.code = code;
    r.glyph.advance = float(slot->advance.x) / 64;
    // An empty outline (a space) has no field to render.
    if (slot->outline.n_points <= 0)
        return true;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) != 0)
    {
        ZANTH_LOG_ERROR("FreeType cannot render the field of U+%04X", code);
        return false;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    r.glyph.width = int(bitmap.width);
    r.glyph.height = int(bitmap.rows);
    r.glyph.left = float(slot->bitmap_left);
    r.glyph.top = float(slot->bitmap_top);
    r.pixels.resize(size_t(r.glyph.width) * size_t(r.glyph.height));
    for (int row = 0; row < r.glyph.height; ++row)
        std::memcpy(&r.pixels[size_t(row) * size_t(r.glyph.width)], bitmap.buffer + ptrdiff_t(row) * bitmap.pitch,
                    size_t(r.glyph.width));
    return true;
}

// Every pair of the codes the face kerns.
void ReadKerning(FT_Face face, const std::vector<uint32_t>& codes, SdfFontData& out)
{
    if (!FT_HAS_KERNING(face))
        return;
    // Order matters in a pair, so left-right and right-left are asked separately: 100 codes make
    // 10000 lookups.
    for (uint32_t left : codes)
        for (uint32_t right : codes)
        {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                               &delta) == 0 &&
                delta.x != 0)
                out.kerning.push_back({left, right, float(delta.x) / 64});
        }
}

// The narrowest square-ish atlas that holds every rectangle, the fields copied in bottom row first;
// false past 4096 pixels.
bool PackAtlas(std::vector<Rendered>& rendered, SdfFontData& out)
{
    int width = 256, height = 256;
    // Grows 256x256, 512x256, 512x512 and so on up to 4096x4096. Width grows first, so testing it
    // alone also bounds the height and ends the loop for a glyph that can never fit.
    while (!Pack(rendered, width, height))
    {
        if (width <= height)
            width *= 2;
        else
            height *= 2;
        if (width > 4096)
            return false;
    }
    out.atlasWidth = width;
    out.atlasHeight = height;
    out.atlas.assign(size_t(width) * size_t(height), 0);
    for (const Rendered& r : rendered)
    {
        for (int row = 0; row < r.glyph.height; ++row)
        {
            // In an atlas 256 high, the top row of a glyph at y 0 lands in row 255; glyph.y itself
            // keeps counting from the top.
            const int atlasRow = height - 1 - (r.glyph.y + row); // bottom row first
            std::memcpy(&out.atlas[size_t(atlasRow) * size_t(width) + size_t(r.glyph.x)],
                        &r.pixels[size_t(row) * size_t(r.glyph.width)], size_t(r.glyph.width));
        }
        out.glyphs.push_back(r.glyph);
    }
    return true;
}
} // namespace

bool BuildSdfFont(const std::string& fontPath, int pixelSize, int spread, const std::vector<uint32_t>& codes,
                  SdfFontData& out)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
    {
        ZANTH_LOG_ERROR("The distance-field font cannot read the font file '%s'", fontPath.c_str());
        FT_Done_FreeType(library);
        return false;
    }
    FT_Int spreadValue = spread;
    // Must precede the rendering: the renderer takes the spread when it makes a field, and pads
    // the bitmap by that much on each side.
    FT_Property_Set(library, "sdf", "spread", &spreadValue);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));

    out = SdfFontData();
    out.familyName = face->family_name != nullptr ? face->family_name : "";
    out.pixelSize = pixelSize;
    out.spread = spread;
    ReadMetrics(face, out);
    // A failed code does not end the loop, so one run logs all of them; the atlas is then not
    // packed, though metrics and kerning are already in out.
    bool ok = true;
    std::vector<Rendered> rendered;
    for (uint32_t code : codes)
    {
        Rendered r;
        if (RenderGlyph(face, fontPath, code, r))
            rendered.push_back(std::move(r));
        else
            ok = false;
    }
    ReadKerning(face, codes, out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok && PackAtlas(rendered, out);
}
