/*
 * Finds a font face that has a given character and renders the character to 8-bit coverage with
 * FreeType. RasterizeGlyph drives this: it searches the font's names, then the fallback families,
 * then the built-in font, and adds bold or italic when the face lacks them. Faces are kept in a
 * map per font, filled from the font's own data or from a lazily built index of the platform's
 * font files. The library, its memory record, the conversion bitmap and the platform's font
 * information are module globals without locking. InitializeFontLibrary has to succeed before any
 * face can be opened.
 */
#include "Runtime/Text/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/SystemFontTable.h"

// Family name and style bits, compared exactly: names that differ in case are different keys.
struct FontFaceKey
{
    std::string name;
    int style = 0;
    bool operator<(const FontFaceKey& other) const
    {
        const int order = name.compare(other.name);
        return order != 0 ? order < 0 : style < other.style;
    }
};

// Owns its faces and closes them on destruction, so a face may stand in one map and under one key
// only. A null value records a font file that could not be opened.
struct FontFaceMap
{
    std::map<FontFaceKey, FT_Face> faces;
    ~FontFaceMap()
    {
        for (auto& [key, face] : faces)
            if (face != nullptr)
                FT_Done_Face(face);
    }
};

namespace
{
struct SystemFontFile
{
    std::string path;
    // Position of the face within the file, as one collection file can hold several.
    int faceIndex = 0;
    bool operator!=(const SystemFontFile& other) const { return path != other.path || faceIndex != other.faceIndex; }
};

// The globals of the font module: the library on its memory record, the conversion bitmap, and what the
// platform told about its fonts.
struct FontGlobals
{
    std::vector<std::string> fontFolders;
    // Kept apart from the list, because a platform may report no folders and should not be asked
    // again.
    bool foldersKnown = false;
    SystemFontTable systemFontTable;
    std::vector<std::string> fallbackNames;
    // Null until the first scan; an empty map means that the scan found nothing.
    std::unique_ptr<std::map<FontFaceKey, SystemFontFile>> systemFontMap;
};

constexpr int kLargestGlyphSize = 4096;

FT_Library gLibrary = nullptr;
FT_Memory gMemory = nullptr;
bool gLibraryUp = false;
// Reused between glyphs, so pixels returned from it last until the next conversion.
FT_Bitmap gConversionBitmap;
bool gConversionBitmapMade = false;
FontGlobals* gGlobals = nullptr;

// The library's memory hooks: 16-byte aligned blocks under the font label.
void* FontAllocate(FT_Memory, long size) { return ZANTH_MALLOC_ALIGNED(kMemFont, size_t(size), 16); }
void FontFree(FT_Memory, void* block) { ZANTH_FREE(kMemFont, block); }
void* FontReallocate(FT_Memory, long, long newSize, void* block)
{
    return ZANTH_REALLOC_ALIGNED(kMemFont, block, size_t(newSize), 16);
}

// The library made on the engine's allocator (the library's own initialiser would take the C heap).
FT_Error CreateFontLibraryOnEngineMemory(FT_Library* library)
{
    // FreeType allocates through this record for as long as the library lives, so it is kept in
    // gMemory and freed after the library.
    FT_Memory memory = static_cast<FT_Memory>(ZANTH_MALLOC_NULL(kMemFont, sizeof(*memory)));
    if (memory == nullptr)
    {
        ZANTH_LOG_ERROR("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    memory->user = nullptr;
    memory->alloc = &FontAllocate;
    memory->free = &FontFree;
    memory->realloc = &FontReallocate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        // gMemory is not set yet, so ShutdownFontLibrary would not free the record.
        ZANTH_FREE(kMemFont, memory);
        return error;
    }
    // FT_New_Library registers no modules; without this call there would be no font drivers or
    // renderers.
    FT_Add_Default_Modules(*library);
    gMemory = memory;
    return 0;
}

// Made on first use, so it also works after a reset, starting again with nothing known.
FontGlobals& Globals()
{
    if (gGlobals == nullptr)
        gGlobals = new FontGlobals();
    return *gGlobals;
}

int StyleBitsOfFlags(long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_BOLD) ? kFontStyleBold : 0) | ((styleFlags & FT_STYLE_FLAG_ITALIC) ? kFontStyleItalic : 0);
}

// The style name a face normally has for its bits: 0 is Regular and 3 is Bold Italic. The mask
// keeps the index inside the table.
const char* CanonicalStyleName(int styleBits)
{
    static const char* const kNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return kNames[styleBits & 3];
}

// Built once and searched in this order, with the platform's extra names before the final entry.
// The reference is valid until the globals are deleted.
const std::vector<std::string>& FallbackFontNames()
{
    FontGlobals& globals = Globals();
    if (globals.fallbackNames.empty())
    {
        globals.fallbackNames = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic"};
        for (const std::string& name : GetIFontPlatform().GetExtraFallbackNames())
            globals.fallbackNames.push_back(name);
        globals.fallbackNames.push_back("LastResort");
    }
    return globals.fallbackNames;
}

// File name without folder and last extension: "fonts/my.font.ttf" gives "my.font". Cutting the
// folder first keeps a dot in a folder name from counting.
std::string FileKeyOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

struct FontFileInfo
{
    bool found = false;
    std::string family, styleName;
    long styleFlags = 0, faceFlags = 0;
    int faceCount = 0;
};

// Describes one face of a file, from the platform's table if it lists the file, otherwise by
// opening it.
FontFileInfo ReadFontFileInfo(const std::string& path, int faceIndex)
{
    FontFileInfo info;
    FontGlobals& globals = Globals();
    if (globals.systemFontTable.empty())
        GetIFontPlatform().FillSystemFontTable(globals.systemFontTable);
    int32_t faceCount = 0;
    bool found = false;
    SystemFontEntry entry;
    if (LookupSystemFontFile(globals.systemFontTable, FileKeyOfPath(path), faceIndex, faceCount, found, entry))
    {
        // A listed file is answered from the table even when this face is not found in it; the
        // face count is still passed on for the caller's loop.
        info.faceCount = faceCount;
        info.found = found;
        if (found)
        {
            info.family = entry.family;
            info.styleName = entry.style;
            info.styleFlags = entry.styleFlags;
            info.faceFlags = entry.faceFlags;
        }
        return info;
    }
    FT_Face face = nullptr;
    if (gLibrary == nullptr || FT_New_Face(gLibrary, path.c_str(), faceIndex, &face) != 0)
        return info;
    // The family name is half of the map key, so a face without one is reported as not found.
    if (face->family_name != nullptr)
    {
        info.found = true;
        info.family = face->family_name;
        info.styleName = face->style_name != nullptr ? face->style_name : "";
        info.styleFlags = face->style_flags;
        info.faceFlags = face->face_flags;
        info.faceCount = int(face->num_faces);
    }
    FT_Done_Face(face);
    return info;
}

// Accepts a name by its extension, ignoring ASCII case. A dot in a folder name does not count, so
// "fonts.ttf/readme" is refused.
bool IsFontFileName(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont";
}

// Indexes the platform's font files by family and style on first use and returns the same map
// until the globals are deleted.
std::map<FontFaceKey, SystemFontFile>& SystemFontMap()
{
    FontGlobals& globals = Globals();
    if (globals.systemFontMap)
        return *globals.systemFontMap;
    globals.systemFontMap = std::make_unique<std::map<FontFaceKey, SystemFontFile>>();
    if (!globals.foldersKnown)
    {
        globals.fontFolders = GetIFontPlatform().GetFontFolders();
        globals.foldersKnown = true;
    }
    std::vector<std::string> files;
    for (const std::string& folder : globals.fontFolders)
    {
        FileNameSet contents;
        GetFolderContentsAtPath(folder, contents);
        for (const EngineString& entry : contents)
            if (IsFontFileName(std::string(entry.c_str())))
                files.emplace_back(entry.c_str());
    }
    auto& map = *globals.systemFontMap;
    for (const std::string& path : files)
    {
        // One face is assumed until index 0 has been read, which gives the real count: a
        // collection of 4 is then read from 0 to 3. The maximum keeps an unreadable file at a
        // single try.
        int faceCount = 1;
        for (int index = 0; index < faceCount; ++index)
        {
            const FontFileInfo info = ReadFontFileInfo(path, index);
            if (index == 0)
                faceCount = std::max(1, info.faceCount);
            // Faces that hold only fixed bitmaps are left out, since glyphs are asked for at
            // arbitrary sizes.
            if (!info.found || (info.faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            const int style = StyleBitsOfFlags(info.styleFlags);
            const FontFaceKey key{info.family, style};
            const SystemFontFile value{path, index};
            auto [it, inserted] = map.emplace(key, value);
            // Several faces can share a family and style bits, for example Light and Regular, both
            // with 0. The first one found is kept unless a later one bears the canonical name, so
            // Regular replaces Light but not the reverse.
            if (!inserted && it->second != value && info.styleName == CanonicalStyleName(style))
                it->second = value;
        }
    }
    return map;
}

// The face for a key: the owner's own faces, its fallback fonts' faces, then the platform's fonts (opened
// into the owner's map).
FT_Face GetFontFace(Font& font, const FontFaceKey& key)
{
    FontFaceMap& own = font.GetFaceMap();
    // A stored null is returned as well and ends the search before the fallback fonts.
    if (auto it = own.faces.find(key); it != own.faces.end())
        return it->second;
    for (const PPtr<Font>& fallbackPtr : font.GetFallbackFonts())
    {
        Font* fallback = fallbackPtr;
        if (fallback == nullptr || fallback == &font || !fallback->HasFaceMap())
            continue;
        const FontFaceMap& theirs = fallback->GetFaceMap();
        if (auto it = theirs.faces.find(key); it != theirs.faces.end())
            return it->second;
    }
    auto& systemMap = SystemFontMap();
    auto hit = systemMap.find(key);
    if (hit == systemMap.end() || hit->second.path.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (gLibrary == nullptr || FT_New_Face(gLibrary, hit->second.path.c_str(), hit->second.faceIndex, &face) != 0)
        face = nullptr;
    own.faces[key] = face; // a failed open is remembered and not tried again
    return face;
}

// Tries the exact style, then the plain face of the same family, whose missing bold or slant
// RasterizeGlyph adds. Character index 0 means that the face lacks the code.
FT_Face GetFontFaceWithCharacter(Font& font, const FontFaceKey& key, int code)
{
    FT_Face face = GetFontFace(font, key);
    if (face != nullptr && FT_Get_Char_Index(face, FT_ULong(code)) != 0)
        return face;
    if (key.style != 0)
    {
        face = GetFontFace(font, FontFaceKey{key.name, 0});
        if (face != nullptr && FT_Get_Char_Index(face, FT_ULong(code)) != 0)
            return face;
    }
    return nullptr;
}

// Turns a style word in a name into its bit: "Arial Bold" becomes "Arial" with the bold bit set. A
// name without the word is left as it is.
void RemoveFirst(std::string& name, const char* part, int bit, int& style)
{
    const size_t at = name.find(part);
    if (at == std::string::npos)
        return;
    name.erase(at, std::strlen(part));
    style |= bit;
}

// The first face with the code over the names (as given, then without " Bold"/" Italic" as style bits),
// then the fixed fallback families; the owner's faces and fallback fonts are searched for each.
FT_Face FindFontFaceForCharacter(Font& font, const std::vector<std::string>& names, int style, int code)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = GetFontFaceWithCharacter(font, FontFaceKey{name, style}, code))
            return face;
        // With style 0, "Arial Bold Italic" is looked up again as "Arial" with both bits, the form
        // in which a family is normally indexed.
        FontFaceKey derived{name, style};
        RemoveFirst(derived.name, " Bold", kFontStyleBold, derived.style);
        RemoveFirst(derived.name, " Italic", kFontStyleItalic, derived.style);
        if (FT_Face face = GetFontFaceWithCharacter(font, derived, code))
            return face;
    }
    for (const std::string& name : FallbackFontNames())
        if (FT_Face face = GetFontFaceWithCharacter(font, FontFaceKey{name, style}, code))
            return face;
    return nullptr;
}
} // namespace

// Calling it again once the library is up changes nothing. After a failure gLibrary stays null,
// and the functions that open or render faces return without a result.
void InitializeFontLibrary()
{
    Globals();
    if (gLibraryUp)
        return;
    if (CreateFontLibraryOnEngineMemory(&gLibrary) != 0)
    {
        gLibrary = nullptr;
        ZANTH_LOG_ERROR("Could not initialize FreeType");
        return;
    }
    gLibraryUp = true;
}

void ShutdownFontLibrary()
{
    if (gConversionBitmapMade)
    {
        // The bitmap's buffer belongs to the library's memory, so it goes first.
        FT_Bitmap_Done(gLibrary, &gConversionBitmap);
        gConversionBitmapMade = false;
    }
    // Faces opened by live fonts close with the library.
    if (gLibraryUp)
    {
        FT_Done_Library(gLibrary);
        // FT_Done_Library still frees through this record, so the record has to be released after
        // it.
        ZANTH_FREE(kMemFont, gMemory);
        gLibrary = nullptr;
        gMemory = nullptr;
        gLibraryUp = false;
    }
    delete gGlobals;
    gGlobals = nullptr;
}

bool IsFontLibraryInitialized() { return gLibraryUp; }

// Drops the folder list, file table, fallback names and font index, which are built again on
// demand. Faces already open in the fonts' maps stay open, but references to the old index or
// names become invalid.
void ResetSystemFontGlobals()
{
    if (gGlobals != nullptr)
    {
        delete gGlobals;
        gGlobals = nullptr;
    }
}

FontFaceMap* CreateFontFaceMap() { return new FontFaceMap(); }

void DestroyFontFaceMap(FontFaceMap* map)
{
    if (map == nullptr)
        return;
    // Emptying the map leaves its destructor nothing to close a second time.
    if (!gLibraryUp)
        map->faces.clear(); // the library already closed them
    delete map;
}

// Needs an exact match of family and style. Without one, path and faceIndex keep their values.
bool FindSystemFontFace(const std::string& family, int style, std::string& path, int& faceIndex)
{
    auto& map = SystemFontMap();
    auto it = map.find(FontFaceKey{family, style});
    if (it == map.end())
        return false;
    path = it->second.path;
    faceIndex = it->second.faceIndex;
    return true;
}

// Opens the font's embedded data and enters its face in the font's map. FreeType reads from this
// buffer without copying it, so the data must stay in place and unchanged while the faces are
// open.
void LoadFaceFromFontData(Font& font)
{
    std::vector<char>& data = font.GetFontData();
    if (data.empty() || gLibrary == nullptr)
        return;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(gLibrary, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()), 0, &face) != 0)
    {
        ZANTH_LOG_ERROR("Failed to load font from memory");
        return;
    }
    const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
    std::vector<std::string>& names = font.GetFontNames();
    // Put in front so that the glyph search tries the embedded family first. The test keeps a
    // repeated load from adding it again.
    if (names.empty() || names.front() != family)
        names.insert(names.begin(), family);
    FontFaceMap& map = font.GetFaceMap();
    const int style = StyleBitsOfFlags(face->style_flags);
    const FontFaceKey key{family, style};
    // The map owns its faces, so the one being replaced is closed here.
    if (auto it = map.faces.find(key); it != map.faces.end() && it->second != nullptr && it->second != face)
        FT_Done_Face(it->second);
    map.faces[key] = face;
    // A font file that is itself bold or italic also has to answer requests for the plain style.
    // It is opened a second time because the destructor closes each entry, and one face under two
    // keys would be closed twice.
    if (style != 0)
    {
        FT_Face regular = nullptr;
        if (FT_New_Memory_Face(gLibrary, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()), 0,
                               &regular) == 0)
        {
            const FontFaceKey plain{family, 0};
            if (auto it = map.faces.find(plain); it != map.faces.end() && it->second != nullptr)
                FT_Done_Face(it->second);
            map.faces[plain] = regular;
        }
    }
}

// Besides hinting, the flags carry the render mode that RasterizeGlyph extracts later. An unknown
// mode is logged and treated like mode 0.
int GetFontLoadFlags(int renderingMode)
{
    switch (renderingMode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        ZANTH_LOG_ERROR("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

// Returns null both on failure and for a glyph without pixels; a space still gets its advance. The
// pixels belong to the face's glyph slot or to the conversion bitmap, so the caller must use them
// before the next call.
const uint8_t* RasterizeGlyph(Font& font, int code, int size, int style, RasterizedGlyph& out)
{
    out = RasterizedGlyph();
    if (gLibrary == nullptr)
        return nullptr;
    if (size == 0)
        size = font.GetFontSize();
    // No glyph larger than the largest glyph texture is made (a size read from a file could ask for
    // bitmaps of any size).
    if (size < 1 || size > kLargestGlyphSize)
        return nullptr;
    FT_Face face = FindFontFaceForCharacter(font, font.GetFontNames(), style, code);
    if (face == nullptr)
    {
        // The built-in font's own face comes after the fixed fallback names (which begin with "Arial").
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != &font)
            face = FindFontFaceForCharacter(*builtin, font.GetFontNames(), style, code);
    }
    if (face == nullptr)
        return nullptr;

    FT_Matrix transform;
    // The matrix is in 16.16 fixed point, where 65536 is 1. Missing bold is imitated by widening
    // to 81920 / 65536 = 1.25, and missing italic by a slant of 16384 / 65536 = 0.25, which moves
    // a point 8 units up by 2 to the right.
    transform.xx = (style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD) ? 81920 : 65536;
    transform.xy = (style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC) ? 16384 : 0;
    transform.yx = 0;
    transform.yy = 65536;
    // The transform stays on the face, which is shared between styles, so it is set for every
    // glyph, even when it is the identity.
    FT_Set_Transform(face, &transform, nullptr);
    // Setting the size rescales the face's metrics: skipped when the face is at that size already.
    const FT_F26Dot6 height = FT_F26Dot6(double(size) * 64.0);
    if (face->size == nullptr || face->size->metrics.y_ppem != FT_UShort(size) || face->size->metrics.x_ppem != FT_UShort(size) ||
        (height & 63) != 0)
        FT_Set_Char_Size(face, 0, height, 72, 72);
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, FT_ULong(code));
    if (glyphIndex == 0)
        return nullptr;
    const int flags = GetFontLoadFlags(font.GetFontRenderingMode());
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // An outline still has to be rendered. The mode sits in bits 16 to 19 of the load flags, so
    // mono loading leads to mono rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_Render_Mode((flags >> 16) & 15)) != 0)
        return nullptr;

    const FT_Bitmap* bitmap = &slot->bitmap;
    // Mono rendering yields one bit per pixel, while the glyph texture takes one byte. The
    // conversion pads rows to multiples of 4, so a width of 5 gets pitch 8, which PlaceGlyph then
    // tightens.
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!gConversionBitmapMade)
        {
            FT_Bitmap_New(&gConversionBitmap);
            gConversionBitmapMade = true;
        }
        if (FT_Bitmap_Convert(gLibrary, bitmap, &gConversionBitmap, 4) != 0)
            return nullptr;
        const int levels = gConversionBitmap.num_grays;
        if (levels != 256 && levels > 1)
        {
            // Stretches the grey levels to 0..255. A mono glyph has 2 levels, so the factor is 255
            // and its values 0 and 1 become 0 and 255.
            const double factor = (1.0 / double(levels - 1)) * 255.0;
            const size_t bytes = size_t(std::abs(gConversionBitmap.pitch)) * gConversionBitmap.rows;
            for (size_t i = 0; i < bytes; ++i)
                gConversionBitmap.buffer[i] = uint8_t(factor * gConversionBitmap.buffer[i]);
        }
        bitmap = &gConversionBitmap;
    }
    out.width = int(bitmap->width);
    out.rows = int(bitmap->rows);
    out.pitch = bitmap->pitch;
    // The top is measured from the ascent and the height is negative: with a bitmap top of 12, an
    // ascent of 15 and 12 rows, the quad runs from -3 to -15.
    out.vert = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - font.GetAscent(), float(out.width),
                     -float(out.rows));
    // The advance is in 64ths of a pixel and is rounded to whole pixels: 650 is 10.16 and gives
    // 10, 672 is 10.5 and gives 11.
    out.advance = float(std::floor(double(slot->advance.x) * 0.015625 + 0.5));
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return out.pixels;
}

// Opens a temporary face, so the bytes are needed only during the call. On failure both outputs
// keep their values.
bool MeasureFontFace(const std::vector<char>& bytes, int size, float& ascent, float& lineSpacing)
{
    FT_Face face = nullptr;
    if (gLibrary == nullptr || bytes.empty() ||
        FT_New_Memory_Face(gLibrary, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face) != 0)
        return false;
    FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72);
    // The scaled metrics are in 64ths of a pixel, so 960 means 15. They belong to the face and
    // have to be read before it is closed.
    ascent = float(face->size->metrics.ascender) / 64.0f;
    lineSpacing = float(face->size->metrics.height) / 64.0f;
    FT_Done_Face(face);
    return true;
}
