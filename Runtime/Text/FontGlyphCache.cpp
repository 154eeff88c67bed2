// The glyph texture of a dynamic font: glyphs packed cell by cell into an 8-bit alpha texture that is
// rebuilt with the glyphs in use, then doubled, when it is full.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontRasterizer.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Depth of the notification block at the end of EnsureCharactersCached, so that nested rebuilds
// tell the listener once.
int gRebuildNesting = 0;
// Placed rectangles are also filed by bands of 16 pixels: one with y 20 and height 20 lies in
// bands 1 and 2, as 20 / 16 is 1 and 39 / 16 is 2.
constexpr size_t kPlacedRowHeight = 16;

// The smallest power of two at least factor x size (sizes come from files: no overflow, capped).
unsigned NextPowerOfTwoAtLeast(int64_t factor, int64_t size)
{
    // For factor 8 and size 13 the product 104 gives 128. Zero or a negative product gives 1.
    const int64_t value = std::clamp<int64_t>(factor * size, 0, int64_t(1) << 30);
    unsigned result = 1;
    while (int64_t(result) < value)
        result <<= 1;
    return result;
}

// Chooses between two ways of writing glyphs: straight to the device texture, or into the
// texture's CPU pixels followed by an Apply.
bool DeviceTakesSubImages() { return gGraphicsCaps.hasTextureSubImageUpload && HasGfxDevice(); }

// A limit of zero or less counts as unknown and gives 4096; a device that reports 8192 is held to
// 4096 too.
int TextureLimit() { return std::min(gGraphicsCaps.maxTextureSize > 0 ? gGraphicsCaps.maxTextureSize : 4096, 4096); }

// One entry of the format stack of the caching walk.
struct FormatEntry
{
    int style;
    ColorRGBA32 color;
    // Zero means the font's own size; it is resolved when the entry becomes the top of the stack.
    int size;
    int material;
};
} // namespace

// Empties the packing state of the current cell, leaving one candidate at its origin. Pixels,
// character rects and m_CellIndex are not touched.
void Font::RestartPacking()
{
    m_Candidates.clear();
    m_Placed.clear();
    // Clearing row by row keeps the storage of the rows for the next cell.
    for (auto& row : m_PlacedRows)
        row.clear();
    // The clear above invalidated the old cursor, so it has to be set again before FindFreeArea
    // reads it.
    m_Cursor = m_Candidates.insert(Candidate{0, 0}).first;
}

// Coordinates are relative to the cell, not the texture. The comparisons are strict, so rectangles
// may touch: one at x 0 with width 10 does not block an area that starts at x 10.
bool Font::IsAreaFree(int x, int y, int width, int height) const
{
    if (x < 0 || y < 0 || x + width > int(m_CellSize) || y + height > int(m_CellSize))
        return false;
    // With no height, the last band computed below could fall before the first, so the flat list
    // is searched instead.
    if (height <= 0)
    {
        for (const PlacedRect& p : m_Placed)
            if (p.x + p.w > x && p.y + p.h > y && p.x < x + width && p.y < y + height)
                return false;
        return true;
    }
    const size_t first = size_t(y) / kPlacedRowHeight, last = size_t(y + height - 1) / kPlacedRowHeight;
    // Bands past the end of m_PlacedRows have had nothing filed in them and count as free.
    for (size_t row = first; row <= last && row < m_PlacedRows.size(); ++row)
        // Newest first: a candidate is usually blocked by the glyphs placed just before it.
        for (auto p = m_PlacedRows[row].rbegin(); p != m_PlacedRows[row].rend(); ++p)
            if (p->x + p->w > x && p->y + p->h > y && p->x < x + width && p->y < y + height)
                return false;
    return true;
}

// Drops the cached glyphs, clears the texture at m_TexWidth x m_TexHeight and restarts packing at
// the first cell. The caller has to place the glyphs it needs again. A font that is not dynamic
// succeeds without any work.
bool Font::RebuildDynamicTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterLookup();
    const unsigned limit = unsigned(TextureLimit());
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        ZANTH_LOG_ERROR("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                        "single texture. Try using less text or a smaller font size.");
        // Put back to the limit so that a later attempt passes the size test. A full 4096 x 4096
        // texture, for instance, is enlarged to a height of 8192, fails here and returns to 4096 x
        // 4096.
        m_TexWidth = m_TexHeight = limit;
        return false;
    }
    Texture2D* texture = dynamic_cast<Texture2D*>(GetTexture());
    if (texture == nullptr)
        return false;
    const bool direct = DeviceTakesSubImages();
    texture->SetDeviceUploadsOnly(direct);
    // Without device uploads, glyphs are written through GetImageReference, which works on the CPU
    // pixels.
    if (!direct)
        texture->SetIsReadable(true);
    const int width = int(m_TexWidth), height = int(m_TexHeight);
    if (texture->GetWidth() != width || texture->GetHeight() != height || !texture->IsUploaded())
    {
        if (!texture->InitTexture(width, height, Alpha8, 0, 1))
            return false;
        texture->SetDeviceUploadsOnly(false);
        texture->Apply(false, false);
        texture->SetDeviceUploadsOnly(direct);
    }
    const size_t bytes = size_t(width) * size_t(height);
    // Small textures are cleared from the stack: 32 x 32 needs 1024 bytes and fits, 64 x 64 needs
    // 4096 and takes the vector.
    uint8_t small[1984];
    std::vector<uint8_t> large;
    uint8_t* zeros = small;
    if (bytes > sizeof(small))
    {
        large.assign(bytes, 0);
        zeros = large.data();
    }
    else
        std::memset(small, 0, bytes);
    // The whole texture has to be zero because PlaceGlyph writes just the bitmap of a glyph.
    // Padding and spacing around it would otherwise show remains of the previous packing.
    if (direct)
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, int(bytes), 0, 0, 0, width, height, Alpha8,
                                              texture->GetUploadColorSpace());
    else
    {
        ImageReference image;
        if (texture->GetImageReference(&image))
            image.BlitImage(ImageReference(width, height, width, Alpha8, zeros));
        texture->Apply(false, false);
    }
    RestartPacking();
    m_CellIndex = 0;
    // A cell has room for several glyphs of the font's size: size 16 gives 8 x 16 = 128. A larger
    // cell chosen earlier by EnlargeDynamicTexture is kept, and the texture width is the upper
    // bound.
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, NextPowerOfTwoAtLeast(8, m_FontSize)));
    return true;
}

// Changes the wanted sizes only; RebuildDynamicTexture must follow to resize the texture itself.
// Starting from 256 x 256, the steps are 256 x 512, then 512 x 512.
void Font::EnlargeDynamicTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Makes cells fit the largest glyph asked for: size 100 gives 400, rounded to 512, but no more
    // than the width. The rebuild takes the maximum with this value and so preserves it.
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, NextPowerOfTwoAtLeast(4, largestSize)));
}

// Looks from the cursor to the last candidate, then once more from the first, then moves to the
// next cell. On success m_Cursor stays on the chosen candidate, which PackRect erases. An area
// larger than a cell fails in each remaining cell and ends with false.
bool Font::FindFreeArea(int width, int height, int& x, int& y)
{
    for (;;)
    {
        const bool fromFirst = m_Cursor == m_Candidates.begin();
        for (auto it = m_Cursor; it != m_Candidates.end(); ++it)
            if (IsAreaFree(it->x, it->y, width, height))
            {
                m_Cursor = it;
                x = it->x;
                y = it->y;
                return true;
            }
        if (!fromFirst)
        {
            m_Cursor = m_Candidates.begin();
            continue;
        }
        const unsigned cells = (m_TexWidth / m_CellSize) * (m_TexHeight / m_CellSize);
        // A 256 x 512 texture with cells of 128 has 2 x 4 = 8 cells, so index 7 is the last one.
        if (m_CellIndex + 1 >= cells)
            return false;
        ++m_CellIndex;
        // The gaps left in the previous cell are given up until the next rebuild.
        RestartPacking();
    }
}

// Reserves w x h in the current or a later cell and returns its texture position in tx and ty.
// False means the texture is full, with both outputs left alone.
bool Font::PackRect(int w, int h, int& tx, int& ty)
{
    int x = 0, y = 0;
    if (!FindFreeArea(w, h, x, y))
        return false;
    // Slide toward the cell's origin (never onto coordinate 0 once moved).
    while (x - 1 >= 1 && IsAreaFree(x - 1, y, w, h))
        --x;
    while (y - 1 >= 1 && IsAreaFree(x, y - 1, w, h))
        --y;
    m_Placed.push_back(PlacedRect{x, y, w, h});
    {
        // The maximum keeps a rectangle of zero height in the band of its own y.
        const size_t last = size_t(std::max(y, y + h - 1)) / kPlacedRowHeight;
        if (m_PlacedRows.size() <= last)
            m_PlacedRows.resize(last + 1);
        for (size_t row = size_t(y) / kPlacedRowHeight; row <= last; ++row)
            m_PlacedRows[row].push_back(PlacedRect{x, y, w, h});
    }
    // The cursor still points at the candidate as found, before the slide. Erasing it yields the
    // next one, possibly the end, from which FindFreeArea wraps round.
    m_Cursor = m_Candidates.erase(m_Cursor);
    // The free corners to the right of and below the rectangle become candidates: 10 x 12 placed
    // at the origin adds (10, 0) and (0, 12).
    m_Candidates.insert(Candidate{x + w, y});
    m_Candidates.insert(Candidate{x, y + h});
    // Cells run left to right, then down. With cells of 128 in a width of 256, index 3 gives
    // offset 384: x is 384 % 256 = 128 and y is 128 x (384 / 256) = 128.
    const unsigned cellOffset = m_CellSize * m_CellIndex;
    tx = int(cellOffset % m_TexWidth) + x;
    ty = int(m_CellSize * ((m_CellSize * m_CellIndex) / m_TexWidth)) + y;
    return true;
}

// Returns false only when there is no room. A character without a bitmap is still packed and
// recorded as an empty glyph.
bool Font::PlaceGlyph(int code, int size, int style)
{
    RasterizedGlyph glyph;
    const uint8_t* source = RasterizeGlyph(*this, code, size, style | int(m_DefaultStyle), glyph);
    int width = glyph.width, rows = glyph.rows, pitch = glyph.pitch;
    // A size without pixels would reserve room that nothing fills, so it is reduced to an empty
    // glyph.
    if (source == nullptr && width * rows != 0)
        width = rows = pitch = 0, glyph.advance = 0;

    // A glyph wider than tall is stored turned; rows are made tight.
    // Reused between glyphs (the glyph cache runs on the main thread only).
    static std::vector<uint8_t> turned;
    const bool flipped = width > rows;
    if (source != nullptr && flipped)
    {
        turned.resize(size_t(width) * size_t(rows));
        // The last source column, read from bottom to top, becomes the first row. For 3 x 2
        // pixels, the first byte comes from row 1, column 2, and the result is 2 wide and 3 tall.
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < rows; ++x)
                turned[size_t(y) * rows + x] = source[size_t(rows - 1 - x) * pitch + (width - 1 - y)];
        source = turned.data();
        // Swapped only after the loops, which still need the source's dimensions.
        std::swap(width, rows);
        pitch = width;
    }
    else if (flipped)
        std::swap(width, rows);
    else if (source != nullptr && pitch != width)
    {
        // The device upload gets no pitch, just width * rows bytes, so padding at the row ends has
        // to go. A row of 5 pixels stored with pitch 8 is an example.
        turned.resize(size_t(width) * size_t(rows));
        for (int y = 0; y < rows; ++y)
            std::memcpy(&turned[size_t(y) * width], source + size_t(y) * pitch, size_t(width));
        source = turned.data();
        pitch = width;
    }

    const int p = m_CharacterPadding;
    Rectf vert = glyph.vert;
    vert.x -= float(p);
    // The height is negative, so growing the quad means raising y and lowering the height: with
    // padding 1, y 10 and height -12 become 11 and -14, and the far edge moves from -2 to -3.
    vert.y += float(p);
    vert.width += float(2 * p);
    vert.height -= float(2 * p);
    // Padding counts on both sides, spacing once at the right and bottom. Width 10 with padding 1
    // and spacing 1 reserves 13, while the texture coordinates below cover 12.
    const int w = width + m_CharacterSpacing + 2 * p, h = rows + m_CharacterSpacing + 2 * p;

    int tx = 0, ty = 0;
    if (!PackRect(w, h, tx, ty))
        return false;
    Texture2D* texture = dynamic_cast<Texture2D*>(GetTexture());
    if (source != nullptr && texture != nullptr)
    {
        if (DeviceTakesSubImages())
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), source, width * rows, 0, tx + p, ty + p, width,
                                                  rows, Alpha8, texture->GetUploadColorSpace());
        else
        {
            // Writes into the CPU pixels only; EnsureCharactersCached sends them to the device
            // with one Apply at its end.
            ImageReference image;
            if (texture->GetImageReference(&image))
                image.ClipImage(tx + p, ty + p, width, rows).BlitImage(ImageReference(width, rows, pitch, Alpha8,
                                                                                      const_cast<uint8_t*>(source)));
        }
    }
    const float W = float(m_TexWidth), H = float(m_TexHeight);
    // The negative height runs the same way as that of vert. With ty 0, 12 rows, padding 1 and a
    // texture 256 high, v goes from 14 / 256 to 0. Being fractions of the texture size, these
    // values do not survive a resize.
    const Rectf uv(float(tx) / W, float(ty + rows + 2 * p) / H, float(width + 2 * p) / W, -float(rows + 2 * p) / H);
    // Recorded under the style asked for, without the m_DefaultStyle bits that were added for
    // rasterizing.
    AddCharacterInfo(code, size, style, uv, vert, glyph.advance, flipped);
    return true;
}

// Appends the glyphs used this frame to the text, with sizes and styles running parallel to the
// characters. Text positions get -1, meaning that the format walk decides: 5 characters plus 2
// cached glyphs give 7 entries, the first 5 marked -1. It must run before RebuildDynamicTexture,
// which empties m_CharacterRects.
std::vector<uint16_t> Font::CollectCharactersInUse(const uint16_t* characters, int& count, std::vector<int>& sizes,
                                                   std::vector<int>& styles) const
{
    std::vector<uint16_t> all(characters, characters + count);
    sizes.assign(size_t(count), -1);
    styles.assign(size_t(count), -1);
    const int frame = CurrentFrame();
    for (const CharacterInfo& info : m_CharacterRects)
        if (info.lastUsedFrame == frame)
        {
            // The cached index is relative to m_AsciiStartOffset; adding it gives the character
            // code again.
            all.push_back(uint16_t(info.index + uint32_t(m_AsciiStartOffset)));
            sizes.push_back(info.size);
            styles.push_back(info.style);
        }
    count = int(all.size());
    return all;
}

// Walks the text until a whole pass fits. The first time the texture is full it is rebuilt at its
// present size with the glyphs in use; each later time it is enlarged first. It ends with false
// when a rebuild fails, for instance at the size limit.
bool Font::EnsureCharactersCached(const uint16_t* chars, int count, int size, int style,
                                  const std::vector<TextFormatChange>& changes)
{
    if (!IsDynamic())
        return true;
    if (GetTexture() == nullptr && !RebuildDynamicTexture())
        return false;

    // Declared outside the loop because chars points into it during the later passes.
    std::vector<uint16_t> collected;
    std::vector<int> sizes, styles;
    bool perCharacter = false, rebuilt = false, modified = false;
    int largestSize = 0;
    const int frame = CurrentFrame();
    for (;;)
    {
        // The bottom entry holds the caller's style and size. A surplus closing change cannot pop
        // it.
        std::vector<FormatEntry> stack{FormatEntry{style, ColorRGBA32(255, 255, 255, 255), size, 0}};
        size_t nextChange = 0;
        bool full = false;
        // The top entry's size (0: the font's) and style, kept at hand between format changes.
        int topSize = size == 0 ? m_FontSize : size, topStyle = style;
        const size_t changeCount = changes.size();
        for (int pos = 0; pos < count;)
        {
            // The changes must be sorted by start, since nextChange only moves forward. Adjacent
            // tags are taken in one go: a 3-character tag at 0 moves pos to 3, where a tag
            // starting at 3 is taken next.
            while (nextChange < changeCount && changes[nextChange].start <= pos)
            {
                const TextFormatChange& change = changes[nextChange++];
                if (change.flags & kFormatClosing)
                {
                    if (stack.size() > 1)
                        stack.pop_back();
                }
                else
                {
                    // Starting from a copy of the top, a nested change keeps the outer formatting
                    // that it does not set.
                    FormatEntry entry = stack.back();
                    if (change.flags & kFormatBold)
                        entry.style |= kFontStyleBold;
                    if (change.flags & kFormatItalic)
                        entry.style |= kFontStyleItalic;
                    if (change.flags & kFormatColor)
                        entry.color = change.color;
                    if (change.flags & kFormatSize)
                        entry.size = change.size;
                    if (change.flags & kFormatMaterial)
                        entry.material = change.material;
                    stack.push_back(entry);
                }
                // The characters of the tag itself are skipped, so no glyphs are made for them.
                pos += change.length;
                topSize = stack.back().size == 0 ? m_FontSize : stack.back().size;
                topStyle = stack.back().style;
            }
            // The text may end with a tag, which leaves no character to read at pos.
            if (pos >= count)
                break;
            int charSize = topSize, charStyle = topStyle;
            if (perCharacter && sizes[size_t(pos)] != -1)
            {
                charSize = sizes[size_t(pos)] == 0 ? m_FontSize : sizes[size_t(pos)];
                charStyle = styles[size_t(pos)];
            }
            // Kept across passes, so an enlargement also allows for sizes met in earlier ones.
            largestSize = std::max(largestSize, charSize);
            const int code = chars[pos];
            // Codes below 32 are control characters such as newline and tab and get no glyph.
            if (code >= 32 && !HasCharacterCachedAt(code, charSize, charStyle, frame))
            {
                if (!PlaceGlyph(code, charSize, charStyle))
                {
                    full = true;
                    break;
                }
                modified = true;
            }
            ++pos;
        }
        if (!full)
            break;
        // The list is collected once. After the first rebuild m_CharacterRects holds just what the
        // current pass has placed, so collecting again could lose glyphs that other text used this
        // frame.
        if (perCharacter)
            EnlargeDynamicTexture(largestSize);
        else
        {
            collected = CollectCharactersInUse(chars, count, sizes, styles);
            chars = collected.data();
            perCharacter = true;
        }
        rebuilt = true;
        if (!RebuildDynamicTexture())
            return false;
    }
    if (!DeviceTakesSubImages() && modified)
        if (Texture2D* texture = dynamic_cast<Texture2D*>(GetTexture()))
            texture->Apply(false, false);
    // A rebuild moves glyphs, so texture coordinates in existing layouts and meshes are stale,
    // including those of other text.
    if (rebuilt)
    {
        // If rebuilding the meshes leads back here and causes another rebuild, the inner call
        // brings the counter down to 1 and stays silent; the outermost call notifies the listener.
        ++gRebuildNesting;
        TextLayoutGenerator::ClearCache();
        RebuildAllTextMeshes();
        if (--gRebuildNesting == 0)
            GetIFontTextureListener().FontTextureRebuilt(*this);
    }
    return true;
}
