/*
 * Tells the font module which fonts the system has, from two sources: a table of faces described
 * ahead, and fontconfig for folders and files. An IFontPlatform held in one shared slot supplies
 * the folders, extra names and table, with the methods here as its defaults. Each fontconfig query
 * loads its own configuration and destroys it before returning, so results are copied into strings
 * first.
 */
#include "Runtime/Text/SystemFontTable.h"

#include <fontconfig/fontconfig.h>

#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/Text/FontRasterizer.h"

void InitSystemFontTable(SystemFontTable& table, const SystemFontVariants& variants, bool atLeast8_1, bool atLeast8_2)
{
    if (!table.empty())
        return;
    // The newest version is tested first, since a system at 8.2 is also at least 8.1.
    const std::vector<SystemFontRow>& rows = atLeast8_2 ? variants.rows82 : atLeast8_1 ? variants.rows81 : variants.rows80;
    for (const SystemFontRow& row : rows)
        table[row.fileKey][row.face] = row.entry;
}

bool LookupSystemFontFile(const SystemFontTable& table, const std::string& fileKey, int32_t faceIndex,
                          int32_t& faceCount, bool& found, SystemFontEntry& entry)
{
    auto file = table.find(fileKey);
    if (file == table.end() || file->second.empty())
        return false;
    // Relies on the map's ascending order. Faces 0 and 2 give a count of 3; asking for 1 then
    // returns true with found false and the entry untouched.
    faceCount = file->second.rbegin()->first + 1;
    auto face = file->second.find(faceIndex);
    found = face != file->second.end();
    if (found)
        entry = face->second;
    return true;
}

std::vector<std::string> IFontPlatform::GetFontFolders()
{
    std::vector<std::string> folders;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return folders;
    if (FcStrList* list = FcConfigGetFontDirs(config))
    {
        while (FcChar8* folder = FcStrListNext(list))
            folders.emplace_back(reinterpret_cast<const char*>(folder));
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return folders;
}

std::vector<std::string> IFontPlatform::GetExtraFallbackNames() { return {"DejaVu Sans"}; }

void IFontPlatform::FillSystemFontTable(SystemFontTable&) {}

std::string FindFontFileOfFamily(const char* family)
{
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (pattern != nullptr)
    {
        // Both substitutions must precede FcFontMatch, which expects a completed pattern.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result))
        {
            FcChar8* file = nullptr;
            FcChar8* matched = nullptr;
            // FcFontMatch offers the nearest font even for an unknown family, so the result counts
            // only if its first family name equals the request exactly, case included.
            if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
                std::string(reinterpret_cast<const char*>(matched)) == family &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
}

namespace
{
DoorSlot<IFontPlatform> gFontPlatform;
} // namespace

IFontPlatform& GetIFontPlatform() { return gFontPlatform.Get(); }

void SetIFontPlatform(IFontPlatform* platform)
{
    // The slot changes before the reset, so whatever is learnt afterwards comes from the new
    // platform.
    gFontPlatform.Set(platform);
    ResetSystemFontGlobals();
}
