/*
 * Fills the system font table from hand-made rows for three system versions and checks what a
 * look-up by file key and face index returns. TellingRows builds rows that differ between
 * versions, InitSystemFontTable picks one set by its two flags, and Find gathers the outputs of a
 * look-up into one value. The last test asks the real platform object instead, which fills no rows
 * here and reports font folders.
 */
#include <gtest/gtest.h>

#include "Runtime/Text/SystemFontTable.h"

namespace
{
// The rows the table's description gives for each system version.
SystemFontVariants TellingRows()
{
    SystemFontVariants variants;
    // The face indices have gaps on purpose: 5 is absent while 12 is the highest, so a look-up can
    // hit a listed file with a missing face, and the face count must come from the highest index
    // and not from the number of rows.
    const SystemFontRow helvetica[] = {
        {"HelveticaNeue", 0, {"Helvetica Neue", "Regular", 0, 2137}},
        {"HelveticaNeue", 3, {"Helvetica Neue", "Bold Italic", 3, 2137}},
        {"HelveticaNeue", 4, {".Helvetica NeueUI", "Regular", 0, 2137}},
        {"HelveticaNeue", 8, {".Helvetica Neue ATV", "Regular", 0, 2137}},
        {"HelveticaNeue", 10, {"Helvetica Neue", "Medium Italic", 0, 2137}},
        {"HelveticaNeue", 12, {".Helvetica Neue Interface", "Bold Italic", 3, 2137}},
    };
    for (const SystemFontRow& row : helvetica)
    {
        // 8.2 gets the plain key, while 8.0 and 8.1 get the same faces under the prefixed key.
        // Which of the two keys answers therefore shows which set was loaded.
        variants.rows82.push_back(row);
        SystemFontRow old = row;
        old.fileKey = "_H_HelveticaNeue";
        variants.rows80.push_back(old);
        variants.rows81.push_back(old);
    }
    const SystemFontRow common[] = {
        {"Fallback", 0, {".PhoneFallback", "Regular", 0, 2073}},
        {"Zapfino", 0, {"Zapfino", "Regular", 1, 2073}},
    };
    for (const SystemFontRow& row : common)
        for (auto* rows : {&variants.rows80, &variants.rows81, &variants.rows82})
            rows->push_back(row);
    // Geeza Pro's bold tells 8.0 from 8.1: here it is face 0 of a file of its own, in 8.1 it is
    // face 1 of the same file as the regular.
    variants.rows80.push_back({"GeezaPro", 0, {"Geeza Pro", "Regular", 0, 2073}});
    variants.rows80.push_back({"GeezaProBold", 0, {"Geeza Pro", "Bold", 2, 2073}});
    variants.rows80.push_back({"AppleColorEmoji@2x", 0, {"Apple Color Emoji", "Regular", 0, 2105}});
    variants.rows81.push_back({"GeezaPro", 0, {"Geeza Pro", "Regular", 0, 2073}});
    variants.rows81.push_back({"GeezaPro", 1, {"Geeza Pro", "Bold", 2, 2073}});
    variants.rows81.push_back({"Keycaps", 0, {".Keycaps", "Keys", 2, 2137}});
    variants.rows81.push_back({"Kohinoor", 0, {"Kohinoor Devanagari", "Book", 0, 537}});
    variants.rows82.push_back({"Keycaps", 0, {".Keycaps", "Keys", 2, 2137}});
    variants.rows82.push_back({"Kohinoor", 0, {"Kohinoor Devanagari", "Book", 0, 537}});
    variants.rows82.push_back({"SanFranciscoText-BoldG1", 0, {".San Francisco Text", "Bold G1", 0, 537}});
    return variants;
}

// Holds one of three outcomes: the file is not listed, the file is listed without that face, or
// the face is found. Read entry only when found is true; faceCount already counts when listed is
// true.
struct Lookup
{
    bool listed = false;
    bool found = false;
    int32_t faceCount = 0;
    SystemFontEntry entry;
};

Lookup Find(const SystemFontTable& table, const char* key, int32_t face)
{
    Lookup result;
    result.listed = LookupSystemFontFile(table, key, face, result.faceCount, result.found, result.entry);
    return result;
}
} // namespace

TEST(SystemFontTable, TheRunningSystemsRowsAnswerLookUps)
{
    SystemFontTable table82;
    // The flags true, true select the 8.2 rows; further down false, false select 8.0 and true,
    // false select 8.1.
    InitSystemFontTable(table82, TellingRows(), true, true);
    const Lookup interface = Find(table82, "HelveticaNeue", 12);
    ASSERT_TRUE(interface.listed);
    ASSERT_TRUE(interface.found);
    EXPECT_STREQ(interface.entry.family, ".Helvetica Neue Interface");
    EXPECT_STREQ(interface.entry.style, "Bold Italic");
    EXPECT_EQ(interface.entry.styleFlags, 3);
    EXPECT_EQ(interface.entry.faceFlags, 2137);
    // The highest listed face is 12 and faces count from 0, so 12 + 1 = 13, although the file has
    // only six rows.
    EXPECT_EQ(interface.faceCount, 13);
    // A face the file does not list: listed, not found, the count still given.
    const Lookup missing = Find(table82, "HelveticaNeue", 5);
    EXPECT_TRUE(missing.listed);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.faceCount, 13);
    // Names and flags as the library reports them, even when they disagree.
    EXPECT_EQ(Find(table82, "Zapfino", 0).entry.styleFlags, 1);
    EXPECT_STREQ(Find(table82, "HelveticaNeue", 10).entry.style, "Medium Italic");
    // Keys are case-sensitive; the old prefixed keys are gone on 8.2.
    EXPECT_FALSE(Find(table82, "helveticaneue", 0).listed);
    EXPECT_FALSE(Find(table82, "_H_HelveticaNeue", 0).listed);
    EXPECT_FALSE(Find(table82, "AppleColorEmoji@2x", 0).listed);
    EXPECT_TRUE(Find(table82, "SanFranciscoText-BoldG1", 0).found);

    SystemFontTable table80;
    InitSystemFontTable(table80, TellingRows(), false, false);
    EXPECT_TRUE(Find(table80, "_H_HelveticaNeue", 12).found);
    EXPECT_FALSE(Find(table80, "HelveticaNeue", 0).listed);
    const Lookup geeza80 = Find(table80, "GeezaPro", 1);
    EXPECT_TRUE(geeza80.listed);
    EXPECT_FALSE(geeza80.found);
    // Only face 0 is listed under this key in the 8.0 rows, so the count is 1 and face 1 lies past
    // the end.
    EXPECT_EQ(geeza80.faceCount, 1);
    EXPECT_STREQ(Find(table80, "GeezaProBold", 0).entry.style, "Bold");

    SystemFontTable table81;
    InitSystemFontTable(table81, TellingRows(), true, false);
    EXPECT_STREQ(Find(table81, "GeezaPro", 1).entry.style, "Bold");
    EXPECT_EQ(Find(table81, "Kohinoor", 0).entry.faceFlags, 537);

    // A second fill leaves a filled table as it is.
    InitSystemFontTable(table82, TellingRows(), false, false);
    // The flags of the second fill would have brought in the 8.0 rows with this prefixed key; its
    // absence shows that the first fill stands.
    EXPECT_FALSE(Find(table82, "_H_HelveticaNeue", 0).listed);
}

TEST(SystemFontTable, ThisMachinesPlatformDescribesNoFilesAndListsFontconfigsFolders)
{
    IFontPlatform platform;
    SystemFontTable table;
    platform.FillSystemFontTable(table);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(platform.GetExtraFallbackNames(), std::vector<std::string>{"DejaVu Sans"});
    bool dejaVu = false;
    // One matching folder is enough, and the match is case-sensitive on the lower-case name.
    for (const std::string& folder : platform.GetFontFolders())
        dejaVu |= folder.find("dejavu") != std::string::npos;
    EXPECT_TRUE(dejaVu);
}
