// Typed preference values and arrays: the stored strings are a storage format, so the tests pin them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerPrefsX.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "ScriptApi/ApplicationServices.h"

namespace
{
namespace ZE = ZanthEngine;
using Corlith::PlayerPrefsX;
using Corlith::Testing::SceneHost;

System::String* PrefsKey(const char* text) { return Script::NewString(text); }
// Reads the raw entry past PlayerPrefsX, so a test sees the string that was written and not what
// the matching getter makes of it.
std::string Stored(const char* key) { return Script::ToUTF8(ZE::PlayerPrefs::GetString(PrefsKey(key))).c_str(); }
// The characters are copied into the returned std::string before the ToUTF8 result goes away, so
// callers hold no pointer into it.
std::string Text(System::String* s) { return Script::ToUTF8(s).c_str(); }
} // namespace

// Compares the writers with literal strings. A reader and a writer changed together would still
// agree with each other while entries saved before the change stopped loading, and a round trip
// alone cannot show that.
TEST(PlayerPrefsX, StoredStringsKeepTheirExactBytes)
{
    SceneHost host;
    const struct
    {
        const char* what;
        // A plain function pointer, so a row's lambda must capture nothing and gets its key as the
        // argument.
        bool (*store)(System::String*);
        const char* stored;
    } rows[] = {
        {"empty float array: the marker alone", [](System::String* k) { return PlayerPrefsX::SetFloatArray(k, {}); },
         "AA=="},
        {"one float, least significant byte first",
         [](System::String* k) { return PlayerPrefsX::SetFloatArray(k, {1.0f}); }, "AAAAgD8="},
        {"ints", [](System::String* k) { return PlayerPrefsX::SetIntArray(k, {1, -1}); }, "AQEAAAD/////"},
        {"empty bool array: marker and a zero count",
         [](System::String* k) { return PlayerPrefsX::SetBoolArray(k, {}); }, "AgAAAAA="},
        {"nine bools: two bit bytes, element 8 in bit 0 of the second",
         [](System::String* k) {
             // Nine elements are one more than a byte has bits: elements 0, 2 and 7 are set in the
             // first bit byte, and element 8 needs a second.
             return PlayerPrefsX::SetBoolArray(k, {true, false, true, false, false, false, false, true, true});
         },
         "AgkAAACFAQ=="},
        {"a vector is its float array", [](System::String* k) { return PlayerPrefsX::SetVector2(k, {1, 0}); },
         "AAAAgD8AAAAA"},
        {"empty string array: the table, the bar, nothing behind",
         [](System::String* k) { return PlayerPrefsX::SetStringArray(k, {}); }, "Aw==|"},
        {"strings holding bars",
         [](System::String* k) {
             // The strings are 3, 0 and 1 characters long and are cut apart by length, not at
             // bars: behind the bar that ends the table, "a|b|" gives back "a|b", "" and "|".
             return PlayerPrefsX::SetStringArray(k, {Script::NewString("a|b"), Script::NewString(""),
                                                     Script::NewString("|")});
         },
         "AwMAAQ==|a|b|"},
    };
    // The rows all write the same key, each over the one before, so the entry left after the loop
    // is the last row's. The reads below it need the string row to stay last.
    for (const auto& row : rows)
    {
        ASSERT_TRUE(row.store(PrefsKey("k"))) << row.what;
        EXPECT_EQ(Stored("k"), row.stored) << row.what;
    }
    const std::vector<System::String*> strings = PlayerPrefsX::GetStringArray(PrefsKey("k"));
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(Text(strings[0]), "a|b");
    EXPECT_EQ(Text(strings[1]), "");
    EXPECT_EQ(Text(strings[2]), "|");
}

TEST(PlayerPrefsX, ArraysReadBackAndDefaultsOnlyStandInForAMissingKey)
{
    SceneHost host;
    ASSERT_TRUE(PlayerPrefsX::SetVector3Array(PrefsKey("v3"), {{1, 2, 3}, {-4, 5.5f, 6}}));
    const std::vector<ZE::Vector3> v3 = PlayerPrefsX::GetVector3Array(PrefsKey("v3"));
    ASSERT_EQ(v3.size(), 2u);
    // Looks at an element past the first and at a middle component, so a wrong stride or component
    // order would show.
    EXPECT_EQ(v3[1].y, 5.5f);
    ASSERT_TRUE(PlayerPrefsX::SetColorArray(PrefsKey("c"), {{0.25f, 0.5f, 0.75f, 1}}));
    EXPECT_EQ(PlayerPrefsX::GetColorArray(PrefsKey("c"))[0].b, 0.75f);
    // With the last of nine bits set alone, an equal result needs both the stored count and the
    // second bit byte.
    std::vector<bool> bits(9, false);
    bits[8] = true;
    ASSERT_TRUE(PlayerPrefsX::SetBoolArray(PrefsKey("b"), bits));
    EXPECT_EQ(PlayerPrefsX::GetBoolArray(PrefsKey("b")), bits);

    // The default is a value and a count: 7 and 3 give three sevens.
    EXPECT_EQ(PlayerPrefsX::GetIntArray(PrefsKey("missing"), 7, 3), (std::vector<int32_t>{7, 7, 7}));
    // This entry serves the reads below: it has the wrong type for ints, one float too few for a
    // quaternion or a color, and exactly enough for a Vector3.
    ASSERT_TRUE(PlayerPrefsX::SetFloatArray(PrefsKey("f"), {1, 2, 3}));
    {
        LogCapture log;
        EXPECT_TRUE(PlayerPrefsX::GetIntArray(PrefsKey("f")).empty());
        EXPECT_TRUE(PlayerPrefsX::GetIntArray(PrefsKey("f"), 7, 3).empty()) << "a stored key is never the default";
        EXPECT_EQ(log.CountContaining("is not an array of Int32"), 2u);
    }
    EXPECT_EQ(PlayerPrefsX::GetQuaternion(PrefsKey("f")).w, 1.0f) << "three floats: the identity rotation";
    EXPECT_EQ(PlayerPrefsX::GetColor(PrefsKey("f")).r, 0.0f);
    EXPECT_EQ(PlayerPrefsX::GetVector3(PrefsKey("f")).z, 3.0f);
    EXPECT_EQ(PlayerPrefsX::GetVector2(PrefsKey("missing"), {9, 8}).x, 9.0f);
}

// The low half is the lower 32 bits kept as a signed int. 4294967295 has those bits all set, so it
// is stored as low -1 and high 0. Joining must widen the low half without its sign, or this value
// would come back as -1, which is the first row.
TEST(PlayerPrefsX, LongsSplitIntoSignedHalvesAndBooleansAreOneOrZero)
{
    SceneHost host;
    const struct
    {
        int64_t value;
        int32_t low, high;
    } rows[] = {{-1, -1, -1}, {int64_t(1) << 32, 0, 1}, {4294967295LL, -1, 0}, {INT64_MIN, 0, INT32_MIN}};
    for (const auto& row : rows)
    {
        PlayerPrefsX::SetLong(PrefsKey("n"), row.value);
        EXPECT_EQ(ZE::PlayerPrefs::GetInt(PrefsKey("n_lowHalf")), row.low) << row.value;
        EXPECT_EQ(ZE::PlayerPrefs::GetInt(PrefsKey("n_highHalf")), row.high) << row.value;
        EXPECT_EQ(PlayerPrefsX::GetLong(PrefsKey("n")), row.value);
    }
    EXPECT_EQ(PlayerPrefsX::GetLong(PrefsKey("absent"), -5), -5);
    ASSERT_TRUE(PlayerPrefsX::SetBool(PrefsKey("yes"), true));
    EXPECT_EQ(ZE::PlayerPrefs::GetInt(PrefsKey("yes")), 1);
    EXPECT_TRUE(PlayerPrefsX::GetBool(PrefsKey("yes")));
    EXPECT_FALSE(PlayerPrefsX::GetBool(PrefsKey("absent")));
    EXPECT_TRUE(PlayerPrefsX::GetBool(PrefsKey("absent"), true));
}

TEST(PlayerPrefsX, UnusableEntriesAreLoggedAndReadEmpty)
{
    SceneHost host;
    // 255 characters are accepted and 256 refused. This first entry must survive both refusals
    // below, and ShowArrayType reads it again at the end of the test.
    std::vector<System::String*> longest = {Script::NewString(std::string(255, 'x').c_str())};
    EXPECT_TRUE(PlayerPrefsX::SetStringArray(PrefsKey("s"), longest));
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefsX::SetStringArray(PrefsKey("s"), {Script::NewString(std::string(256, 'x').c_str())}));
        EXPECT_FALSE(PlayerPrefsX::SetStringArray(PrefsKey("s"), {nullptr}));
        EXPECT_EQ(log.Count(), 2u);
    }
    EXPECT_EQ(PlayerPrefsX::GetStringArray(PrefsKey("s")).size(), 1u) << "nothing was stored by the refusals";

    const struct
    {
        const char* what;
        const char* entry;
    } corrupt[] = {
        {"the empty string", ""},
        {"not Base64", "!!!!"},
        {"a length not whole elements", "AAAAgD8A"},
        {"a string table without its bar", "Aw=="},
        {"strings shorter than their table", "AwU=|ab"},
    };
    ZE::PlayerPrefs::SetInt(PrefsKey("int"), 5);
    {
        LogCapture log;
        EXPECT_TRUE(PlayerPrefsX::GetFloatArray(PrefsKey("int")).empty()) << "an integer entry";
        // Five entries read three ways make 15 reads. Each read must come back empty, while for
        // the log only a floor of five messages is asserted, not how many each row gives.
        for (const auto& row : corrupt)
        {
            // Planted directly, around the PlayerPrefsX writers.
            ZE::PlayerPrefs::SetString(PrefsKey("bad"), Script::NewString(row.entry));
            EXPECT_TRUE(PlayerPrefsX::GetFloatArray(PrefsKey("bad")).empty()) << row.what;
            EXPECT_TRUE(PlayerPrefsX::GetBoolArray(PrefsKey("bad")).empty()) << row.what;
            EXPECT_TRUE(PlayerPrefsX::GetStringArray(PrefsKey("bad")).empty()) << row.what;
        }
        EXPECT_GE(log.CountContaining("Corrupt preference file for bad"), 5u);
    }
    // A bool block claiming a negative count is corrupt, and so is one claiming more elements than its
    // bits: 10 in one bit byte, or 536 870 921 in four (a damaged 9-byte entry); a count up to the bits
    // drops the rest.
    ZE::PlayerPrefs::SetString(PrefsKey("bits"), Script::NewString("Av////8A"));
    {
        LogCapture log;
        EXPECT_TRUE(PlayerPrefsX::GetBoolArray(PrefsKey("bits")).empty());
    }
    // The larger claim, 536870921, is 2^29 + 9: a count of 9 with one bit flipped.
    for (const char* claimsMore : {"AgoAAAD/", "AgkAACBAAAAA"})
    {
        LogCapture log;
        ZE::PlayerPrefs::SetString(PrefsKey("bits"), Script::NewString(claimsMore));
        EXPECT_TRUE(PlayerPrefsX::GetBoolArray(PrefsKey("bits")).empty()) << claimsMore;
        // A default of two trues must not stand in here either, since the key exists. This is the
        // second of the two logged reads.
        EXPECT_TRUE(PlayerPrefsX::GetBoolArray(PrefsKey("bits"), true, 2).empty()) << claimsMore;
        EXPECT_EQ(log.CountContaining("The bool array of bits claims"), 2u) << claimsMore;
    }
    // The accepted side of the limit: a claim of eight reads back eight elements, and below a
    // claim of three reads back just three.
    ZE::PlayerPrefs::SetString(PrefsKey("bits"), Script::NewString("AggAAAD/"));
    EXPECT_EQ(PlayerPrefsX::GetBoolArray(PrefsKey("bits")), std::vector<bool>(8, true));
    ZE::PlayerPrefs::SetString(PrefsKey("bits"), Script::NewString("AgMAAAD/"));
    EXPECT_EQ(PlayerPrefsX::GetBoolArray(PrefsKey("bits")), std::vector<bool>(3, true));
    // ShowArrayType is checked through the log alone, so the capture has to be in place before the
    // call.
    LogCapture log;
    PlayerPrefsX::ShowArrayType(PrefsKey("s"));
    EXPECT_EQ(log.CountContaining("s is an array of String"), 1u);
}
