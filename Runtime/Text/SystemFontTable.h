#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the platform says about its installed fonts: a table describing the faces of its font files (so
// the font module learns them without opening the files), the folders that hold them and the extra
// family names to fall back on.

// One face of a listed font file, as the font library reports it.
struct SystemFontEntry
{
    const char* family = "";
    const char* style = "";
    int32_t styleFlags = 0; // the library's style bits: 1 italic, 2 bold
    int32_t faceFlags = 0;  // the library's face flags (bit 0: scalable)
};

// File key (the file name without folder and extension, compared byte-wise) → face index → face.
typedef std::map<std::string, std::map<int32_t, SystemFontEntry>> SystemFontTable;

// One row of a system version's table.
struct SystemFontRow
{
    const char* fileKey;
    int32_t face;
    SystemFontEntry entry;
};

// The rows of the three system versions the table knows (8.0, 8.1, 8.2 and later).
struct SystemFontVariants
{
    std::vector<SystemFontRow> rows80, rows81, rows82;
};

// Fills an empty table with the variant of the running system (8.2 rows from 8.2 on, else 8.1 rows from
// 8.1 on, else the 8.0 rows); a table that holds entries is left unchanged.
void InitSystemFontTable(SystemFontTable& table, const SystemFontVariants& variants, bool atLeast8_1, bool atLeast8_2);
// False when the file key is not listed (or lists no face): the caller opens the file itself. Otherwise
// true, with the face count (largest listed index + 1) and, when the face index is listed, found and the
// entry.
bool LookupSystemFontFile(const SystemFontTable& table, const std::string& fileKey, int32_t faceIndex,
                          int32_t& faceCount, bool& found, SystemFontEntry& entry);

// The platform's side. The default is this machine's: the font folders fontconfig knows, "DejaVu Sans" as
// the extra fallback family, and an empty table (no font files are described ahead).
class IFontPlatform
{
public:
    virtual ~IFontPlatform() = default;
    virtual std::vector<std::string> GetFontFolders();
    virtual std::vector<std::string> GetExtraFallbackNames();
    virtual void FillSystemFontTable(SystemFontTable& table);
};
IFontPlatform& GetIFontPlatform();
// The file fontconfig gives for a family (its best match), empty when it knows none.
std::string FindFontFileOfFamily(const char* family);
// Installs the platform (null: the default) and forgets what the font module learnt from the previous one.
void SetIFontPlatform(IFontPlatform* platform);
