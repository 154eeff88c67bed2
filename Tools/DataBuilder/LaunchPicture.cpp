/*
 * Paints the launch pictures in memory and stores them as PNG files in a folder. One font face
 * serves them all: a picture starts as an opaque background, gets the title blended onto it, and
 * goes through ReplaceFile, so a failed write keeps the older picture. The first failure ends the
 * run and leaves the pictures written before it in place.
 */
#include "Tools/DataBuilder/LaunchPicture.h"
#include "Tools/DataBuilder/ReplacedFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Player/Screenshots.h"
#include "Runtime/Text/SystemFontTable.h"

namespace
{
struct LaunchPicture
{
    const char* name;
    int width, height;
};
// The names the splash of a window asks for (a large screen at one pixel a point), upright and sideways.
constexpr LaunchPicture kPictures[] = {
    {"LaunchImage-700-Portrait~ipad", 768, 1024},
    {"LaunchImage-700-Landscape~ipad", 1024, 768},
};
// Walked a byte at a time as character codes, so it must stay plain ASCII.
constexpr const char* kTitle = "Corlith";
// The menu's night blue, and the title's warm white.
constexpr uint8_t kBackground[3] = {26, 31, 56};
constexpr uint8_t kInk[3] = {250, 236, 200};

// Draws the title centred across, above the middle where the indicator turns, its height a sixth of the
// picture's shorter side, into rows bottom-up.
bool DrawTitle(FT_Face face, int width, int height, std::vector<uint8_t>& rgba)
{
    // Both pictures have a shorter side of 768, hence a 128 pixel title in each.
    const int pixelSize = std::min(width, height) / 6;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
        return false;
    // A first pass measures, because centring needs the full width before the first glyph is
    // placed. Advances are in 64ths of a pixel, hence the shifts by 6.
    int penWidth = 0;
    for (const char* c = kTitle; *c != '\0'; ++c)
    {
        if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_DEFAULT) != 0)
            return false;
        penWidth += int(face->glyph->advance.x >> 6);
    }
    // The descender is negative, so the difference is the line's height. With 119 and -31 in a
    // picture 1024 high, the baseline is 337 - 75 + 119 = 381 from the top.
    const int ascender = int(face->size->metrics.ascender >> 6), descender = int(face->size->metrics.descender >> 6);
    int penX = (width - penWidth) / 2;
    // The baseline from the top, the line's middle a little above the picture's, which the loading
    // indicator takes.
    const int baseline = height * 33 / 100 - (ascender - descender) / 2 + ascender;
    for (const char* c = kTitle; *c != '\0'; ++c)
    {
        if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER) != 0)
            return false;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
            {
                const int x = penX + glyph->bitmap_left + int(column);
                const int yFromTop = baseline - glyph->bitmap_top + int(row);
                // Clips glyph parts outside the picture, which would otherwise land in another row
                // or beyond the buffer.
                if (x < 0 || x >= width || yFromTop < 0 || yFromTop >= height)
                    continue;
                const int coverage = bitmap.buffer[row * unsigned(bitmap.pitch) + column];
                uint8_t* pixel = &rgba[(size_t(height - 1 - yFromTop) * size_t(width) + size_t(x)) * 4];
                // Coverage 0 gives the background and 255 the ink; at 128, red is (26 * 127 + 250
                // * 128) / 255 = 138. Alpha keeps the 255 set by the caller.
                for (int k = 0; k < 3; ++k)
                    pixel[k] = uint8_t((kBackground[k] * (255 - coverage) + kInk[k] * coverage) / 255);
            }
        penX += int(glyph->advance.x >> 6);
    }
    return true;
}
} // namespace

bool WriteLaunchPictures(const std::string& folder)
{
    const std::string fontPath = FindFontFileOfFamily("DejaVu Sans");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (fontPath.empty() || FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
    {
        ZANTH_LOG_ERROR("The launch pictures need the \"DejaVu Sans\" font file (%s)",
                        fontPath.empty() ? "not found" : fontPath.c_str());
        FT_Done_FreeType(library);
        return false;
    }
    bool written = true;
    for (const LaunchPicture& picture : kPictures)
    {
        std::vector<uint8_t> rgba(size_t(picture.width) * size_t(picture.height) * 4);
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            std::copy(kBackground, kBackground + 3, rgba.begin() + long(i));
            rgba[i + 3] = 255;
        }
        const std::string path = folder + "/" + picture.name + ".png";
        // The order keeps a half-drawn title off the disk: ReplaceFile runs only when DrawTitle
        // succeeded.
        if (!DrawTitle(face, picture.width, picture.height, rgba) ||
            !ReplaceFile(path, [&](const std::string& temporary) {
                return WriteScreenshotPNG(temporary.c_str(), rgba.data(), picture.width, picture.height);
            }))
        {
            ZANTH_LOG_ERROR("The launch picture %s could not be written", path.c_str());
            written = false;
            break;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return written;
}
