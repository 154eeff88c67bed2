// The text kit's core through the player's engine: the font asset and its tables, the padding of the
// kit's materials, input and tags, layout and the vertices, over a policy that keeps the arrays.

#include <cmath>
#include <string>
#include <vector>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "ScriptApi/RenderingApi.h"

namespace
{
using namespace GlyphKit;
namespace ZE = ZanthEngine;

// The hand-made asset: 12 glyphs in a 64x64 atlas, a kerning pair A-V and its duplicate.
// Every glyph is 4 wide and 6 high with advance 5, except 'W' (8 wide, advance 9).
GlyphTextFont* g_glyphKitTestFont = nullptr; // static storage: the collector sees it

// Fills in the face, glyph list and kerning list only. The lookup maps do not exist until
// ReadFontDefinition is called on the result. Without the space a '!' takes its place, so the
// count stays 12 either way.
GlyphTextFont* MakeGlyphKitTestFont(bool withSpace)
{
    GlyphTextFont* font = GlyphTextFont::NewDetached();
    FaceInfo* face = FaceInfo::New();
    face->PointSize = 10;
    face->Padding = 1;
    face->LineHeight = 12;
    face->Ascender = 8;
    face->Descender = -2;
    face->SubSize = 0.5f;
    face->Underline = -1;
    face->AtlasWidth = 64;
    face->AtlasHeight = 64;
    const char* codes = withSpace ? "ABHVWXabi_. " : "ABHVWXabi_.!";
    face->CharacterCount = 12;
    font->AddFaceInfo(face);
    System::Array* glyphs = Script::NewArray<GlyphInfo*>(12);
    for (int i = 0; i < 12; ++i)
    {
        GlyphInfo* g = GlyphInfo::New(codes[11 - i]); // reversed: loading sorts them
        // Cells of 10 x 10, six to a row. 'W' is i = 7 and lands at (10, 10), where its width of 8
        // still ends before the next cell at 20. 'A' is i = 11 and lands at (50, 10), which the
        // atlas coordinate test relies on.
        g->x = float((i % 6) * 10);
        g->y = float((i / 6) * 10);
        g->width = codes[11 - i] == 'W' ? 8 : 4;
        g->height = 6;
        g->yOffset = 5; // + Padding on load
        g->xAdvance = codes[11 - i] == 'W' ? 9 : 5;
        glyphs->At<GlyphInfo*>(i) = g;
    }
    font->AddGlyphInfo(glyphs);
    KerningTable* kerning = KerningTable::New();
    kerning->AddKerningPair('A', 'V', -2);
    // AddKerningPair refuses a pair that is already there, so the duplicate goes straight into the
    // list.
    kerning->kerningPairs->Add(KerningPair::New('A', 'V', -7)); // the duplicate: the first wins
    font->AddKerningInfo(kerning);
    return font;
}

// The canvas arrays in a container of width x height from (0, 0), with a fixed padding.
class GlyphKitArraysPolicy : public CanvasVertexArray
{
public:
    float width = 100, height = 100;
    Vector4 margins{0, 0, 0, 0};
    float padding = 0;
    // -1 means that no hand-over has happened yet, which an empty text's hand-over of 0 must be
    // told apart from. The unit is vertices, four to a glyph.
    int32_t handed = -1;
    // Counts the calls, so a test can tell a single upload from one upload per layout attempt.
    int32_t handOvers = 0;

    void HandOver(int32_t count) override
    {
        // The base class must still run, because the tests read the vertices from its
        // m_uiVertices.
        CanvasVertexArray::HandOver(count);
        handed = count;
        ++handOvers;
    }
    void GetCorners(Vector3 corners[4]) const override
    {
        // Bottom-left, top-left, top-right, bottom-right, with y upward. A text aligned to the top
        // therefore starts at y = height and its lines go down from there.
        corners[0] = Vector3(0, 0, 0);
        corners[1] = Vector3(0, height, 0);
        corners[2] = Vector3(width, height, 0);
        corners[3] = Vector3(width, 0, 0);
    }
    Vector4 GetMargins() const override { return margins; }
    // Scale factors of 1 keep the canvas from adding a scale of its own to the expected numbers.
    float PackedScaleFactor() const override { return 1; }
    float LossyScaleZ() const override { return 1; }
    float GetPadding(bool, bool) override { return padding; }
    Vector4 GetFontExtent() override { return Vector4(0, 0, 0, 0); }
    bool IsMaskingEnabled() override { return false; }
    bool HasWeightProperty() override { return false; }
};

// Loads the hand-made font afresh for each test, so changes a test makes to its tables do not
// reach the next one.
class GlyphKit : public RenderingApiTesting::RenderingApiTest
{
protected:
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        g_glyphKitTestFont = MakeGlyphKitTestFont(true);
        // Each load of this font logs its duplicate kerning pair, and the capture takes that
        // expected line.
        LogCapture quiet;
        g_glyphKitTestFont->ReadFontDefinition();
    }
    void TearDown() override
    {
        // Dropped before the base TearDown, so the static does not keep pointing at a managed
        // object past the end of its test.
        g_glyphKitTestFont = nullptr;
        RenderingApiTest::TearDown();
    }
    // A material of a shader with the kit's ratio and padding properties.
    ZE::Material* MakeSdfMaterial(const char* extra = "")
    {
        ::Shader* shader = Make<::Shader>();
        // The extra text lands inside the Properties block, so a caller can add further properties
        // such as the underlay's. _GradientScale is 5, the factor behind the expected paddings.
        const std::string text = std::string("Shader \"Test/SDF\" { Properties { _GradientScale (\"g\", Float) = 5 "
                                             "_FaceDilate (\"d\", Float) = 0 _OutlineWidth (\"w\", Float) = 0 "
                                             "_OutlineSoftness (\"s\", Float) = 0 _WeightNormal (\"n\", Float) = 0 "
                                             "_WeightBold (\"b\", Float) = 0 _ScaleRatio_A (\"a\", Float) = 1 ") +
                                 extra + "} SubShader { Pass { } } }";
        shader->SetScriptText(EngineString(text.c_str()));
        ::Material* material = ::Material::CreateMaterial(*shader, 0);
        Keep(material);
        return Wrap<ZE::Material>(material);
    }
    static int32_t Id(const char* name) { return ZE::Shader::PropertyToID(Script::NewString(name)); }
    GlyphTextFont& font() { return *g_glyphKitTestFont; }
};

std::u16string U(const char* text)
{
    // Widens char by char up to the terminating zero. That is right for ASCII, so characters
    // beyond it must be written as u"" literals.
    return std::u16string(text, text + strlen(text));
}

// ----- font asset ------------------------------------------------------------------------------------

TEST_F(GlyphKit, LoadingBuildsTheGlyphAndKerningMapsAndSynthesizesWhiteSpace)
{
    FaceInfo& face = *font().m_fontInfo;
    // Sorted by id; yOffset carries the padding.
    ASSERT_EQ(font().m_glyphInfoList->get_Count(), 12);
    // The list was filled in reverse, with 'A' last, so a space at index 0 followed by ordered ids
    // depends on the sort during loading.
    EXPECT_EQ(static_cast<GlyphInfo*>(font().m_glyphInfoList->get_Item(0))->id, ' ');
    EXPECT_EQ(font().FindGlyph('A')->yOffset, 6);
    EXPECT_EQ(font().m_characterSet->At<int32_t>(0), ' ');
    // The stored space follows the face; its advance stays.
    GlyphInfo* space = font().FindGlyph(' ');
    // The map holds the list's own record and not a copy, so changes made through one show in the
    // other.
    EXPECT_EQ(space, font().m_glyphInfoList->get_Item(0));
    EXPECT_FLOAT_EQ(space->width, 8.0f / 5);
    // The height 10 equals Ascender 8 minus Descender -2, and the offset 8 equals Ascender. The
    // padding that 'A' gets (5 + 1 = 6) is not added to the space.
    EXPECT_FLOAT_EQ(space->height, 10);
    EXPECT_FLOAT_EQ(space->yOffset, 8);
    EXPECT_FLOAT_EQ(face.TabWidth, 5);
    // Line feed under 10 and 13, a tab of 10 spaces.
    ASSERT_NE(font().FindGlyph(10), nullptr);
    // Both codes lead to one record, so a change to the line feed's glyph changes the carriage
    // return's too.
    EXPECT_EQ(font().FindGlyph(10), font().FindGlyph(13));
    // Ten times the space's advance of 5.
    EXPECT_FLOAT_EQ(font().FindGlyph(9)->xAdvance, 50);
    // The first of two equal kerning pairs, with one log line for the second.
    EXPECT_EQ(KerningPairKey(65, 86).key, 65 + 86 * 65536);
    // A right code from 0x8000 up reaches the sign bit, so keys can be negative and a negative key
    // must not be taken for "none".
    EXPECT_LT(KerningPairKey(65, 0x8000).key, 0);
    LogCapture log;
    font().ReadFontDefinition();
    // The capture starts after SetUp's load, so the single entry belongs to this reload. It also
    // shows that the maps are rebuilt: leftovers from the first load would collide and log more.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Kerning Key for [65] and [86] already exists.");
    EXPECT_FLOAT_EQ(font().FindKerning(KerningPairKey('A', 'V').key)->XadvanceOffset, -2);
    // A second load gives the same space.
    EXPECT_FLOAT_EQ(font().FindGlyph(' ')->width, 8.0f / 5);
}

TEST_F(GlyphKit, AMissingSpaceGetsAQuarterPointAdvanceAndATabOfTenSpaces)
{
    GlyphTextFont* bare = MakeGlyphKitTestFont(false);
    LogCapture quiet;
    bare->ReadFontDefinition();
    // A quarter of the point size: 10 / 4 = 2.5. The tab is then 10 * 2.5 = 25, where the font
    // with its own space has 50.
    EXPECT_FLOAT_EQ(bare->FindGlyph(' ')->xAdvance, 2.5f);
    EXPECT_FLOAT_EQ(bare->FindGlyph(9)->xAdvance, 25);
    EXPECT_FLOAT_EQ(bare->m_fontInfo->TabWidth, 2.5f);
    EXPECT_EQ(bare->m_glyphInfoList->get_Count(), 12); // synthesized records stay out of the list
    // Without a face nothing is built.
    GlyphTextFont* empty = GlyphTextFont::NewDetached();
    empty->ReadFontDefinition();
    // The dictionary stays null instead of being empty, so code that reads it must check for a
    // font without a face.
    EXPECT_EQ(empty->m_characterDictionary, nullptr);
}

TEST_F(GlyphKit, KerningTableAddsRemovesAndSortsStably)
{
    KerningTable* table = KerningTable::New();
    EXPECT_EQ(table->AddKerningPair(66, 65, 1), 0);
    EXPECT_EQ(table->AddKerningPair(65, 86, 2), 0);
    EXPECT_EQ(table->AddKerningPair(65, 65, 3), 0);
    // 0 means added and -1 means that the pair exists. The refused call leaves the stored value
    // alone, which the offset of 2 checked after the sort confirms.
    EXPECT_EQ(table->AddKerningPair(65, 86, 9), -1);
    table->SortKerningPairs();
    // Ordered by the left code first and by the right code among equal left codes.
    const int expected[3][2] = {{65, 65}, {65, 86}, {66, 65}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(table->PairAt(i)->AscII_Left, expected[i][0]);
        EXPECT_EQ(table->PairAt(i)->AscII_Right, expected[i][1]);
    }
    EXPECT_FLOAT_EQ(table->PairAt(1)->XadvanceOffset, 2);
    table->AddKerningPair();
    // Called without arguments, it appends a pair whose left code is that of the last pair, 66,
    // and not the 65 of the first.
    EXPECT_EQ(table->PairAt(3)->AscII_Left, 66);
    // One overload removes by the two codes, the other by index. Of four pairs two are left.
    table->RemoveKerningPair(65, 86);
    table->RemoveKerningPair(0);
    EXPECT_EQ(table->kerningPairs->get_Count(), 2);
    // The hash starts at 0 and takes hash * 31 + code for each character: 97, then 97 * 31 + 98 =
    // 3105, then 3105 * 31 + 99 = 96354.
    EXPECT_EQ(GlyphTextFont::NameHash(Script::NewString("abc")), 96354);
    EXPECT_EQ(GlyphTextFont::NameHash(Script::NewString("")), 0);
}

// ----- records ---------------------------------------------------------------------------------------

TEST_F(GlyphKit, TextInfoClearKeepsLengthsAndWordsAndExtentsRead)
{
    GT_TextInfo info;
    EXPECT_EQ(info.lineInfo.size(), 16u);
    EXPECT_EQ(info.meshInfo.meshArrays.size(), 17u);
    info.characterInfo.resize(4);
    info.characterInfo[1].character = u'x';
    info.lineCount = 3;
    info.wordInfo.push_back(GT_WordInfo());
    // Clear blanks the character records but keeps their array at 4, so later layouts reuse the
    // storage. The word list is emptied instead, so its size is the number of words.
    info.Clear();
    EXPECT_EQ(info.characterInfo.size(), 4u);
    EXPECT_EQ(info.characterInfo[1].character, 0);
    EXPECT_EQ(info.lineCount, 0);
    EXPECT_TRUE(info.wordInfo.empty());
    std::vector<GT_CharacterInfo> chars(3);
    chars[1].character = u'q';
    GT_WordInfo word;
    // Both ends are inclusive: first = last = 1 is a word of one letter. A last index before the
    // first reads as an empty word.
    word.firstCharacterIndex = word.lastCharacterIndex = 1;
    EXPECT_EQ(word.GetWord(chars), u"q");
    word.lastCharacterIndex = 0;
    EXPECT_EQ(word.GetWord(chars), u"");
    EXPECT_EQ(Extents(Vector2(1, 2), Vector2(3, 4)).ToString(), Mesh_Extents(Vector2(1, 2), Vector2(3, 4)).ToString());
}

// ----- shader utilities ------------------------------------------------------------------------------

TEST_F(GlyphKit, PaddingFollowsRatiosOutlineExtraPaddingAndUnderlay)
{
    // Looks up the property ids that the padding functions use, so it comes before the first of
    // them.
    ShaderUtilities::GetShaderPropertyIDs();
    ZE::Material* plain = MakeSdfMaterial();
    EXPECT_FLOAT_EQ(ShaderUtilities::GetPadding(plain, false, false), 0.25f);
    // GetPadding also writes to the material: the ratio was created as 1 and now reads 0.8.
    EXPECT_FLOAT_EQ(plain->GetFloat(Id("_ScaleRatio_A")), 0.8f);
    plain->SetFloat(Id("_OutlineWidth"), 0.2f);
    // The outline counts times the ratio and the gradient scale: 0.25 + 0.2 * 0.8 * 5 = 1.05.
    EXPECT_NEAR(ShaderUtilities::GetPadding(plain, false, false), 1.05f, 1e-5);
    plain->EnableKeyword(Script::NewString("RATIOS"));
    // With this keyword the ratio no longer reduces the outline: 0.25 + 0.2 * 5 = 1.25. Extra
    // padding then adds 4, which gives 5.25.
    EXPECT_NEAR(ShaderUtilities::GetPadding(plain, false, false), 1.25f, 1e-5);
    EXPECT_FLOAT_EQ(ShaderUtilities::GetPadding(plain, true, false), 5.25f);

    ZE::Material* underlay = MakeSdfMaterial("_UnderlayOffsetX (\"x\", Float) = 0.5 _UnderlayOffsetY (\"y\", Float) = 0 "
                                             "_UnderlayDilate (\"u\", Float) = 0 _UnderlaySoftness (\"v\", Float) = 0 "
                                             "_ScaleRatio_C (\"c\", Float) = 1 ");
    underlay->EnableKeyword(Script::NewString("UNDERLAY"));
    // The underlay's offset is scaled by its own ratio: 0.25 + 0.5 * 0.8 * 5 = 2.25.
    EXPECT_NEAR(ShaderUtilities::GetPadding(underlay, false, false), 2.25f, 1e-5);
    EXPECT_FLOAT_EQ(underlay->GetFloat(Id("_ScaleRatio_C")), 0.8f);

    // A material without the gradient scale: the extra padding alone; the list form skips nulls.
    ZE::Material* none[] = {nullptr};
    EXPECT_EQ(ShaderUtilities::GetPadding(none, 0, false, false), 0);
    // A list of nulls gives 0 even when extra padding is asked for, so the extra amount depends on
    // there being a material.
    EXPECT_EQ(ShaderUtilities::GetPadding(none, 1, true, false), 0);
    ZE::Material* list[] = {nullptr, MakeSdfMaterial()};
    EXPECT_FLOAT_EQ(ShaderUtilities::GetPadding(list, 2, false, false), 0.25f);
    EXPECT_EQ(ShaderUtilities::GetPadding(static_cast<ZE::Material*>(nullptr), true, false), 0);
    EXPECT_FALSE(ShaderUtilities::IsMaskingEnabled(plain));
}

// ----- input and tags --------------------------------------------------------------------------------

TEST_F(GlyphKit, SetTextFormatsNumbersAndEscapesInPlace)
{
    GlyphKitArraysPolicy policy;
    GlyphTextCore core(policy);
    // Reads m_charArray_Length characters and not the whole array, which may be longer than the
    // text.
    auto written = [&] { return std::u16string(core.m_input_CharArray.data(), size_t(core.m_charArray_Length)); };
    // The digit after the colon is the number of decimals, so 1 with ":1" becomes "1.0". The last
    // two cases end inside a placeholder: the text is kept as it stands and reading stops at its
    // end.
    const struct
    {
        const char* format;
        float a, b;
        const char* expected;
    } cases[] = {
        {"{0:2}", 3.14159f, 0, "3.14"},
        {"{0}", -7, 0, "-7"},
        {"a{0:1}b{1}", 1, 2, "a1.0b2.0"},
        {"end {", 1, 0, "end {"},
        {"{0", 1, 0, "{0"},
    };
    for (const auto& c : cases)
    {
        core.SetText(U(c.format), c.a, c.b);
        EXPECT_EQ(written(), U(c.expected)) << c.format;
    }
    // A long format grows the input instead of overrunning it.
    std::string longFormat(600, 'x');
    core.SetText(U((longFormat + "{0}").c_str()), 42);
    // 600 letters and the two digits of 42.
    EXPECT_EQ(core.m_charArray_Length, 602);
    // Cleared by hand so that the repeat can be observed: a call that did the work again would set
    // the flag.
    core.isInputParsingRequired = false;
    core.SetText(U((longFormat + "{0}").c_str()), 42);
    EXPECT_FALSE(core.isInputParsingRequired); // unchanged: nothing done

    core.set_text(U("a\\nb\\"));
    core.ParseInputText();
    // The backslash and 'n' become one line feed, so the buffer holds a, 10, b, a backslash and
    // the closing 0. The last backslash has nothing after it to form an escape and stays a
    // character.
    EXPECT_EQ(core.m_char_buffer[1], 10);
    EXPECT_EQ(core.m_char_buffer[3], '\\');
    EXPECT_EQ(core.m_char_buffer[4], 0);
}

TEST_F(GlyphKit, TagsAreKnownByCodeAndChangeTheStyleState)
{
    GlyphKitArraysPolicy policy;
    GlyphTextCore core(policy);
    core.m_fontAsset = &font();
    core.m_fontSize = 36;
    // Takes a tag without its brackets. The closing '>' and the ending zero are added here, and
    // parsing starts at the first character after the '<'.
    auto tag = [&](const char* text) {
        std::vector<int32_t> chars;
        for (const char* p = text; *p; ++p)
            chars.push_back(*p);
        chars.push_back('>');
        chars.push_back(0);
        int32_t end = 0;
        return core.ValidateHtmlTag(chars, 0, end);
    };
    EXPECT_TRUE(tag("b"));
    EXPECT_TRUE(core.m_style & kStyleBold);
    // Cleared so that the next check proves the tag set the bit again.
    core.m_style = 0;
    EXPECT_TRUE(tag("b=5"));
    EXPECT_TRUE(core.m_style & kStyleBold);
    // Tag names are case-sensitive.
    EXPECT_FALSE(tag("B"));
    const struct
    {
        const char* text;
        float size;
    } sizes[] = {{"size=+10", 46}, {"size=%50", 18}, {"size=50", 50}, {"size=-6", 30}};
    for (const auto& s : sizes)
    {
        EXPECT_TRUE(tag(s.text));
        EXPECT_FLOAT_EQ(core.m_currentFontSize, s.size) << s.text;
    }
    // 15 characters fit the canvas tag buffer, 16 do not.
    EXPECT_TRUE(tag("color=#FF000080"));
    EXPECT_EQ(core.m_htmlColor.r, 255);
    // Eight hex digits carry alpha in the last two: 0x80 = 128. The three-digit short form is
    // refused.
    EXPECT_EQ(core.m_htmlColor.a, 128);
    EXPECT_FALSE(tag("color=#FF0000800"));
    EXPECT_FALSE(tag("color=#F00"));
    EXPECT_FALSE(tag("align=nowhere"));
    // Font slots outside 0-15 and negative sprites are refused.
    EXPECT_FALSE(tag("font=16"));
    EXPECT_TRUE(tag("font=3"));
    EXPECT_EQ(core.m_fontIndex, 3);
    EXPECT_FALSE(tag("sprite=-1"));
    // A 33rd colour push is not recorded; the pops come back to the font colour.
    core.m_colorStackIndex = 0;
    // The 33rd tag is still accepted and only its record is dropped, so the index stops at 32. The
    // 33 closing tags then run one past the bottom, and the index must stay at 0 instead of going
    // negative.
    for (int i = 0; i < 33; ++i)
        EXPECT_TRUE(tag("#00FF00"));
    EXPECT_EQ(core.m_colorStackIndex, 32);
    for (int i = 0; i < 33; ++i)
        EXPECT_TRUE(tag("/color"));
    EXPECT_EQ(core.m_colorStackIndex, 0);

    EXPECT_EQ(GlyphTextCore::HexToInt(u'f'), 15);
    // A character that is no hex digit reads as 15, the same as 'f', so the result does not tell
    // the two apart.
    EXPECT_EQ(GlyphTextCore::HexToInt(u'g'), 15);
    EXPECT_EQ(GlyphTextCore::HexToInt(u'e'), 14);
    const std::u16string n1 = u"-12.5", n2 = u"12345", n3 = u"1.2345";
    // The arguments are the first index, the last index (inclusive) and the index of the decimal
    // point, which is 3 in "-12.5".
    EXPECT_FLOAT_EQ(GlyphTextCore::ConvertToFloat(n1.data(), 0, 4, 3), -12.5f);
    // A point index of 0 means no decimal point. The whole part keeps its last four digits, so
    // 12345 reads as 2345. Below, the fraction keeps three digits, so 1.2345 reads as 1.234.
    EXPECT_FLOAT_EQ(GlyphTextCore::ConvertToFloat(n2.data(), 0, 4, 0), 2345);
    EXPECT_FLOAT_EQ(GlyphTextCore::ConvertToFloat(n3.data(), 0, 5, 1), 1.234f);
}

// ----- layout and mesh -------------------------------------------------------------------------------

class GlyphKitLayout : public GlyphKit
{
protected:
    GlyphKitArraysPolicy policy;
    GlyphTextCore* core = nullptr;
    void SetUp() override
    {
        GlyphKit::SetUp();
        core = new GlyphTextCore(policy);
        core->m_fontAsset = &font();
        // Size 10 over the face's PointSize of 10. Glyph widths and advances therefore appear in
        // the positions unchanged: letters 4 wide, 5 apart.
        core->m_fontSize = 10; // scale 1
    }
    void TearDown() override
    {
        // The core holds the font and uses the policy, so it goes before the base TearDown drops
        // the font.
        delete core;
        GlyphKit::TearDown();
    }
    void Lay(const char* text)
    {
        core->set_text(U(text));
        // Swallows the layout's log lines. A test that checks them has to call set_text and
        // UpdateMesh under a capture of its own.
        LogCapture quiet;
        core->UpdateMesh();
    }
    // The array can be longer than the text, so only indices below characterCount belong to the
    // current layout.
    const GT_CharacterInfo& Char(int i) const { return core->m_textInfo.characterInfo[size_t(i)]; }
};

TEST_F(GlyphKitLayout, MarkupBecomesRecordsWithStyleAndColourPerCharacter)
{
    Lay("a<b>b</b><color=#FF0000>X</color>i");
    // The tags leave no records: a, b, X and i are characters 0 to 3.
    ASSERT_EQ(core->m_textInfo.characterCount, 4);
    EXPECT_EQ(Char(0).character, u'a');
    EXPECT_EQ(Char(1).style & kStyleBold, kStyleBold);
    EXPECT_EQ(Char(2).style & kStyleBold, 0);
    EXPECT_EQ(Char(2).color.r, 255);
    EXPECT_EQ(Char(2).color.g, 0);
    // Closing the colour tag brings back the white font colour, whose green is 255.
    EXPECT_EQ(Char(3).color.g, 255);
    // Bold packs a negative scale.
    EXPECT_LT(Char(1).vertex_BL.uv2.y, 0);
    EXPECT_GT(Char(0).vertex_BL.uv2.y, 0);
    // Four visible characters of four vertices each.
    EXPECT_EQ(policy.handed, 16);
}

TEST_F(GlyphKitLayout, WrappedLinesStayInsideTheMarginsWithXRisingAlongEachLine)
{
    policy.width = 32;
    // Margins of 2 at the sides and 1 at top and bottom leave x from 2 to 30 and a top edge of 99.
    // "ab ab" needs 4 * 5 + 4 = 24 of the 28 units and a third word would need 39, so the text has
    // to wrap.
    policy.margins = Vector4(2, 1, 2, 1);
    core->m_enableWordWrapping = true;
    Lay("ab ab ab ab ab ab");
    const GT_TextInfo& info = core->m_textInfo;
    EXPECT_GT(info.lineCount, 1);
    for (int i = 0; i < info.characterCount; ++i)
    {
        const GT_CharacterInfo& c = Char(i);
        // Spaces have records but no quad, so their vertices say nothing about the layout.
        if (!c.isVisible)
            continue;
        EXPECT_GE(c.vertex_BL.position.x, 2 - 1e-3);
        EXPECT_LE(c.vertex_TR.position.x, 30 + 1e-3) << i;
        EXPECT_LE(c.vertex_TR.position.y, 99 + 1e-3);
        // x starts again on a new line, so only neighbours on the same line are compared. Across a
        // line break the baseline must go down instead.
        if (i > 0 && Char(i - 1).isVisible && Char(i - 1).lineNumber == c.lineNumber)
        {
            EXPECT_GT(c.vertex_BL.position.x, Char(i - 1).vertex_BL.position.x);
        }
        if (i > 0 && Char(i - 1).lineNumber < c.lineNumber)
        {
            EXPECT_LT(c.baseLine, Char(i - 1).baseLine);
        }
    }
}

TEST_F(GlyphKitLayout, KerningTabsAndMissingCharacters)
{
    core->m_enableKerning = true;
    Lay("AV");
    const float kerned = Char(1).vertex_BL.position.x - Char(0).vertex_BL.position.x;
    core->m_enableKerning = false;
    Lay("AV");
    // The letters are 5 apart without kerning and 3 with the pair's -2. The difference also shows
    // that the duplicate's -7 is not used.
    EXPECT_FLOAT_EQ(Char(1).vertex_BL.position.x - Char(0).vertex_BL.position.x - kerned, 2);
    Lay("A\tB");
    // The advance of 'A' is 5 and the tab's is ten spaces of 5.
    EXPECT_FLOAT_EQ(Char(2).vertex_BL.position.x - Char(0).vertex_BL.position.x, 5 + 50);
    // 'z' is not in the font: an 'X' in red, with a warning.
    core->set_text(U("z"));
    // A capture of its own, since Lay would hide the warning that is checked below.
    LogCapture log;
    core->UpdateMesh();
    EXPECT_EQ(Char(0).character, u'X');
    EXPECT_EQ(Char(0).vertex_BL.color.r, 255);
    EXPECT_EQ(Char(0).vertex_BL.color.g, 0);
    ASSERT_FALSE(log.Entries().empty());
}

TEST_F(GlyphKitLayout, VerticesPackTheirSecondChannelAndAtlasRectangles)
{
    // The first two arguments share the x component, and the scale passes through in y.
    EXPECT_FLOAT_EQ(GlyphTextCore::PackUV(1, 1, 3).x, 819.2f);
    EXPECT_FLOAT_EQ(GlyphTextCore::PackUV(1, 1, 3).y, 3);
    EXPECT_FLOAT_EQ(GlyphTextCore::PackUV(0, 0, 3).x, 0);
    policy.padding = 1;
    // The policy's padding was changed behind the core's back, so the flag asks for it to be read
    // again in the next layout.
    core->checkPaddingRequired = true;
    Lay("A");
    const GlyphInfo& a = *font().FindGlyph('A');
    const ZE::UIVertex* v = policy.m_uiVertices.data();
    // BL, TL, TR, BR: the rectangle grown by the padding, v upward.
    EXPECT_FLOAT_EQ(v[0].uv0.x, (a.x - 1) / 64);
    EXPECT_FLOAT_EQ(v[0].uv0.y, 1 - (a.y + 1 + a.height) / 64);
    EXPECT_FLOAT_EQ(v[1].uv0.y, 1 - (a.y - 1) / 64);
    EXPECT_FLOAT_EQ(v[2].uv0.x, (a.x + 1 + a.width) / 64);
    EXPECT_EQ(v[1].position.x, v[0].position.x);
    EXPECT_GT(v[1].position.y, v[0].position.y);
    EXPECT_GT(v[2].position.x, v[1].position.x);
    EXPECT_EQ(v[3].position.y, v[0].position.y);
    EXPECT_EQ(v[0].normal.z, -1);
    EXPECT_EQ(v[0].tangent.x, -1);
}

TEST_F(GlyphKitLayout, AutoSizeShrinksOnTheGridAndUploadsTheLastAttempt)
{
    policy.width = 12;
    core->m_enableAutoSizing = true;
    core->m_fontSizeMin = 0.05f;
    core->m_fontSizeMax = 1000000;
    core->m_fontSize = 1000000;
    Lay("WWWWWWWW");
    // Auto-sizing writes the size it settled on back to m_fontSize.
    const float size = core->m_fontSize;
    EXPECT_LT(size, 1000000);
    // The grid step is 1/20 of a point, so twenty times the size must be a whole number.
    EXPECT_NEAR(size * 20, std::round(size * 20), 1e-3);
    // The bracket is too wide for 20 re-runs: the last attempt still reaches the renderer, once.
    EXPECT_EQ(core->loopCountA, 21);
    EXPECT_EQ(policy.handOvers, 1);
    EXPECT_GT(policy.handed, 0);
}

TEST_F(GlyphKitLayout, ZeroExtentsAndALoneTrailingSpaceGiveFiniteCoordinates)
{
    // These mappings stretch the second channel over the extents of the text or the line, and a
    // division by an extent of zero would give infinity or NaN.
    core->m_horizontalMapping = TextureMappingOptions::Paragraph;
    core->m_verticalMapping = TextureMappingOptions::Line;
    Lay("_");
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(std::isfinite(policy.m_uiVertices[size_t(i)].uv1.x));
        EXPECT_TRUE(std::isfinite(policy.m_uiVertices[size_t(i)].position.x));
    }
    // "ab" takes 9 units and "ab ab" takes 24, so the first line breaks at its only space.
    // Justifying must then cope with a line that has no gap left between words.
    policy.width = 11;
    core->m_enableWordWrapping = true;
    core->m_textAlignment = TextAlignmentOptions::TopJustified;
    Lay("ab ab");
    for (int i = 0; i < core->m_textInfo.characterCount; ++i)
        EXPECT_TRUE(std::isfinite(Char(i).bottomLeft.x)) << i;
}

TEST_F(GlyphKitLayout, EmptyTextsAndTagOnlyTextsHandOverNothing)
{
    Lay("");
    // An empty text still hands over, with a count of 0 and not the initial -1, so that a renderer
    // drops the quads of the text before.
    EXPECT_EQ(policy.handed, 0);
    EXPECT_EQ(core->m_preferredWidth, 0);
    Lay("<b></b>");
    EXPECT_EQ(policy.handed, 0);
    EXPECT_EQ(core->m_textInfo.characterCount, 0);
}

TEST_F(GlyphKitLayout, LongCanvasTextsHandOverTheirFirstQuadsAndKeepWideIndices)
{
    // 17000 letters at 5 units need 85000, so the width keeps them on one line and wrapping plays
    // no part.
    policy.width = 1e9f;
    std::string text(17000, 'a');
    core->set_text(U(text.c_str()));
    LogCapture log;
    core->UpdateMesh();
    // 16383 quads are 65532 vertices, the most that fit under 65535. One more quad would make
    // 65536.
    EXPECT_EQ(policy.handed, 16383 * 4);
    // 9000 * 4 = 36000 is above 32767, so the index must not be kept in a signed 16-bit type.
    EXPECT_EQ(Char(9000).vertexIndex, 36000);
    int warnings = 0;
    // Counts the messages that name the limit, because the warning must come once for the text and
    // not once for each dropped letter.
    for (const LogCapture::Entry& e : log.Entries())
        warnings += e.message.find("65535") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // Laid out only as far as it can be drawn: a text of any length costs the records of 16383 characters.
    EXPECT_EQ(core->m_textInfo.characterCount, 16383);
    core->set_text(U(std::string(900000, 'b').c_str()));
    core->UpdateMesh();
    EXPECT_EQ(core->m_textInfo.characterCount, 16383);
    // The storage follows the capped count and not the 900000 letters of input.
    EXPECT_LE(core->m_textInfo.characterInfo.size(), 32768u);
    EXPECT_EQ(policy.handed, 16383 * 4);
}
} // namespace

namespace
{
TEST_F(GlyphKitLayout, UnderlinesAreStripsOfThreeQuadsPerLineRun)
{
    policy.width = 24;
    core->m_enableWordWrapping = true;
    Lay("<u>ab ab</u>");
    // The break falls on the space inside the underlined run, so the run has to be split into one
    // strip for each line.
    ASSERT_EQ(core->m_textInfo.lineCount, 2);
    // Four glyph quads, then one strip of 12 vertices a line; the run does not start on the space.
    EXPECT_EQ(policy.handed, 4 * 4 + 2 * 12);
    // The strips follow the glyphs, so the first begins behind 4 * 4 = 16 vertices. Its vertex 0
    // is on the left edge and its vertex 11, the last of the third quad, on the right.
    const ZE::UIVertex* strip = &policy.m_uiVertices[16];
    const float left = strip[0].position.x, right = strip[11].position.x;
    EXPECT_FLOAT_EQ(left, Char(0).bottomLeft.x);
    EXPECT_FLOAT_EQ(right, Char(1).topRight.x);
    // Caps of half the underline glyph's width, a middle quad between them, all at one height.
    const float cap = font().FindGlyph('_')->width * 0.5f;
    // '_' is 4 wide, so a cap is 2. Vertex 3 ends the first cap and vertex 4 starts the middle
    // quad at the same x, so the strip has no gap.
    EXPECT_FLOAT_EQ(strip[3].position.x - strip[0].position.x, cap);
    EXPECT_FLOAT_EQ(strip[4].position.x, strip[3].position.x);
    EXPECT_FLOAT_EQ(strip[0].position.y, strip[11].position.y);
    // A single underlined character draws one run from its left to its right edge.
    Lay("<u>a");
    EXPECT_EQ(policy.handed, 4 + 12);
}

TEST_F(GlyphKitLayout, EllipsisEndsTheTextWhereItOverflowsAndPagesSplitIt)
{
    policy.width = 16;
    core->m_overflowMode = TextOverflowModes::Ellipsis;
    Lay("abababab");
    EXPECT_TRUE(core->m_isTextTruncated);
    const int count = core->m_textInfo.characterCount;
    ASSERT_GE(count, 2);
    // The font has no ellipsis: it shows as the red X of a missing character.
    EXPECT_EQ(core->m_char_buffer[size_t(count - 1)], 0x2026);
    EXPECT_EQ(Char(count - 1).character, u'X');
    EXPECT_EQ(Char(count - 1).vertex_BL.color.g, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_LE(Char(i).vertex_TR.position.x, 16 + 5);

    // Two lines a page in a container of 30: the third line starts page 1.
    policy.width = 100;
    // A line is 10 high (8 above the baseline, 2 below) and each further one adds 12: two lines
    // take 22, three take 34 and no longer fit in 30.
    policy.height = 30;
    core->m_overflowMode = TextOverflowModes::Page;
    // The ellipsis layout left this set, so it is cleared by hand before the same core is used in
    // another mode.
    core->m_isTextTruncated = false;
    Lay("ab\nab\nab\nab");
    // pageCount is the index of the last page, counted from 0, so 1 means two pages.
    EXPECT_EQ(core->m_textInfo.pageCount, 1);
    int onFirst = 0, onSecond = 0;
    for (int i = 0; i < core->m_textInfo.characterCount; ++i)
        (Char(i).pageNumber == 0 ? onFirst : onSecond) += Char(i).isVisible && Char(i).vertex_BL.position.x != 0;
    EXPECT_GT(onFirst, 0);
    EXPECT_EQ(onSecond, 0); // page 0 is shown; the others are degenerate

    // A second page whose first line is taller than the box runs over instead of paging for ever.
    core->m_isTextTruncated = false;
    Lay("ab\nab\nab\n<size=100>ab");
    // The big line starts page 2 and stays there.
    EXPECT_EQ(core->m_textInfo.characterCount, 11);
    EXPECT_EQ(core->m_textInfo.pageCount, 2);
    EXPECT_EQ(Char(10).pageNumber, 2);
}

// Every position, line and page of a layout and the sizes it ends with, to 1/1024 of a unit.
uint64_t LayoutFingerprint(const GlyphTextCore& core, int32_t handed)
{
    // The hash takes in one byte at a time, in the manner of FNV-1a, so the order counts as much
    // as the values. Adding, dropping or reordering any mixed field changes the result for all
    // known layouts.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8)
            h = (h ^ uint64_t(v & 0xFF)) * 1099511628211ull;
    };
    // Rounded to 1/1024, so 0.5 is mixed as 512. Smaller float differences mostly disappear,
    // though a value close to a rounding edge can still tip over.
    auto mixFloat = [&mix](float v) { mix(std::llround(double(v) * 1024)); };
    const GT_TextInfo& info = core.m_textInfo;
    for (int v : {info.characterCount, info.lineCount, info.pageCount, info.spaceCount, int(handed)})
        mix(v);
    // Stops at characterCount, as the records behind it may be left from a longer text.
    for (int i = 0; i < info.characterCount; ++i)
    {
        const GT_CharacterInfo& c = info.characterInfo[size_t(i)];
        for (int v : {int(c.character), int(c.lineNumber), int(c.pageNumber), int(c.isVisible), c.style})
            mix(v);
        for (const GT_Vertex* v : {&c.vertex_BL, &c.vertex_TL, &c.vertex_TR, &c.vertex_BR})
            for (float f : {v->position.x, v->position.y, v->uv.x, v->uv.y, v->uv2.x, v->uv2.y})
                mixFloat(f);
        for (float f : {c.baseLine, c.topLine, c.bottomLine, c.xAdvance, c.scale})
            mixFloat(f);
    }
    for (int i = 0; i < info.lineCount; ++i)
    {
        const GT_LineInfo& l = info.lineInfo[size_t(i)];
        for (int v : {l.firstCharacterIndex, l.lastCharacterIndex, l.characterCount, l.spaceCount, int(l.alignment)})
            mix(v);
        for (float f : {l.lineLength, l.ascender, l.descender, l.maxAdvance, l.lineExtents.min.y, l.lineExtents.max.x})
            mixFloat(f);
    }
    // Inclusive, because pageCount is the index of the last page. The size check keeps the read
    // inside the array.
    for (int i = 0; i <= info.pageCount && i < int(info.pageInfo.size()); ++i)
        for (int v : {info.pageInfo[size_t(i)].firstCharacterIndex, info.pageInfo[size_t(i)].lastCharacterIndex})
            mix(v);
    for (float f : {core.m_fontSize, core.m_renderedWidth, core.m_renderedHeight, core.m_preferredWidth, core.m_preferredHeight})
        mixFloat(f);
    mix(core.m_isTextTruncated);
    return h;
}

// Known layouts stay where they are: wrapping, breaking a word, the overflow modes, pages, auto-sizing,
// styles, kerning, tabs and sizes, each against the fingerprint of its positions.
TEST_F(GlyphKitLayout, KnownLayoutsKeepTheirPositions)
{
    // A mismatch says that something in the layout moved but not what. A deliberate change to the
    // layout needs a new fingerprint for each case it touches.
    const struct
    {
        const char* name;
        const char* text;
        TextOverflowModes mode;
        bool wrap, autoSize, kerning;
        float width, height;
        uint64_t fingerprint;
    } cases[] = {
        {"wrapped words", "ab ab ab ab ab ab", TextOverflowModes::Overflow, true, false, false, 32, 100, 15437905380800813402ull},
        {"a word broken between characters", "abababababababab", TextOverflowModes::Overflow, true, false, false, 16, 100,
         5781241650206536671ull},
        {"ellipsis", "abababab", TextOverflowModes::Ellipsis, false, false, false, 16, 100, 7027037319587518465ull},
        {"truncated lines", "ab ab ab ab ab ab", TextOverflowModes::Truncate, true, false, false, 16, 12, 7565738097826833088ull},
        {"pages", "ab\nab\nab\nab", TextOverflowModes::Page, false, false, false, 100, 30, 18441375515961558064ull},
        {"auto-size", "ab ab ab ab ab ab ab ab", TextOverflowModes::Overflow, true, true, false, 40, 30, 662599442718768913ull},
        {"styles, kerning and tabs", "AV <i>ab</i> <b>W</b> <smallcaps>ab</smallcaps> <mspace=3>ab</mspace>\tX",
         TextOverflowModes::Overflow, false, false, true, 200, 100, 8869394513757676132ull},
        {"sizes and line heights", "<size=20>ab</size> ab\n<line-height=20>ab ab\nab</line-height>",
         TextOverflowModes::Overflow, true, false, false, 40, 100, 15004732746148152893ull},
    };
    for (const auto& c : cases)
    {
        // A fresh core for each case, since auto-sizing changes m_fontSize and truncation leaves a
        // flag set. The last core is deleted by TearDown.
        delete core;
        core = new GlyphTextCore(policy);
        core->m_fontAsset = &font();
        core->m_fontSize = 10;
        // These limits take effect only in the case that turns auto-sizing on.
        core->m_fontSizeMin = 4;
        core->m_fontSizeMax = 20;
        core->m_overflowMode = c.mode;
        core->m_enableWordWrapping = c.wrap;
        core->m_enableAutoSizing = c.autoSize;
        core->m_enableKerning = c.kerning;
        policy.width = c.width;
        policy.height = c.height;
        Lay(c.text);
        EXPECT_EQ(LayoutFingerprint(*core, policy.handed), c.fingerprint) << c.name;
    }
}

TEST_F(GlyphKitLayout, AJustifiedLineSpreadsOverTheWidthAndTheLastLineDoesNot)
{
    policy.width = 40;
    core->m_enableWordWrapping = true;
    core->m_textAlignment = TextAlignmentOptions::TopJustified;
    Lay("ab ab ab ab ab");
    ASSERT_GE(core->m_textInfo.lineCount, 2);
    const GT_LineInfo& first = core->m_textInfo.lineInfo[0];
    // The last visible letter and not the last character, which can be the space at the line
    // break.
    const GT_CharacterInfo& lastVisible = Char(first.lastVisibleCharacterIndex);
    // Spread: the first line's last letter reaches the right edge; the last line stays left.
    EXPECT_NEAR(lastVisible.vertex_TR.position.x, 40 - (Char(0).vertex_BL.position.x - 0), 1.0);
    const int lastLineFirst = core->m_textInfo.lineInfo[size_t(core->m_textInfo.lineCount - 1)].firstCharacterIndex;
    // Justifying moves letters to the right as spaces widen, so the start of the last line must
    // match the start of the first.
    EXPECT_FLOAT_EQ(Char(lastLineFirst).vertex_BL.position.x, Char(0).vertex_BL.position.x);
}
} // namespace

namespace
{
// World space: longer tags, font and sprite tags only logged, no width tag, a tenth of a unit a point.
class GlyphKitWorldTagArrays : public WorldMeshArrays
{
public:
    void GetCorners(Vector3 corners[4]) const override
    {
        corners[0] = Vector3(0, 0, 0);
        corners[1] = Vector3(0, 10, 0);
        corners[2] = Vector3(10, 10, 0);
        corners[3] = Vector3(10, 0, 0);
    }
    Vector4 GetMargins() const override { return Vector4(0, 0, 0, 0); }
    float PackedScaleFactor() const override { return 1; }
    float LossyScaleZ() const override { return 1; }
    float GetPadding(bool, bool) override { return 0; }
    Vector4 GetFontExtent() override { return Vector4(0, 0, 0, 0); }
    bool IsMaskingEnabled() override { return false; }
    bool HasWeightProperty() override { return false; }
};

// Runs the same core over the world arrays, which differ from the canvas in tag length, known
// tags, quad order and units.
TEST_F(GlyphKit, TheWorldCopyReadsLongerTagsAndWritesItsOwnQuadOrder)
{
    GlyphKitWorldTagArrays arrays;
    GlyphTextCore core(arrays);
    core.m_fontAsset = &font();
    core.m_fontSize = 10;
    core.m_isOrthographic = false;
    auto tag = [&](const std::string& text) {
        std::vector<int32_t> chars(text.begin(), text.end());
        chars.push_back('>');
        chars.push_back(0);
        int32_t end = 0;
        return core.ValidateHtmlTag(chars, 0, end);
    };
    // The canvas core refuses a tag of 16 characters, so this length is accepted only with the
    // world arrays.
    EXPECT_TRUE(tag("b=" + std::string(120, '5'))); // 122 characters fit the 128 of world space
    EXPECT_FALSE(tag("width=5"));
    {
        LogCapture log;
        EXPECT_TRUE(tag("font=3"));
        EXPECT_TRUE(tag("sprite=1"));
        // Both tags return true, so they are consumed and do not show up as text, with one log
        // line each. The font index stays 0, where the canvas core switches to 3.
        EXPECT_EQ(log.Entries().size(), 2u);
    }
    EXPECT_EQ(core.m_fontIndex, 0);

    core.set_text(u"AB");
    LogCapture quiet;
    core.UpdateMesh();
    ASSERT_EQ(arrays.m_handedVertexCount, 8);
    // Bottom-left, top-left, bottom-right, top-right; triangles 0, 1, 2, 3, 2, 1 a quad.
    const Vector3* v = arrays.m_vertices.data();
    // Vertices 0 and 1 are the left edge, 2 and 3 the right. The canvas order differs in its last
    // two, where the top right comes before the bottom right.
    EXPECT_EQ(v[0].x, v[1].x);
    EXPECT_GT(v[1].y, v[0].y);
    EXPECT_EQ(v[2].y, v[0].y);
    EXPECT_GT(v[2].x, v[0].x);
    EXPECT_EQ(v[3].x, v[2].x);
    EXPECT_EQ(v[3].y, v[1].y);
    // The second quad repeats the first with 4 added. The two triangles of a quad share the edge
    // from 1 to 2 and turn the same way round.
    const int32_t expected[12] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(arrays.m_triangles[size_t(i)], expected[i]);
    // A perspective world text: a tenth of a unit a point, 4 wide glyphs of 10 points.
    EXPECT_NEAR(v[2].x - v[0].x, 0.4f, 1e-5);
    // A scale change doubles the second channel.
    const float before = arrays.m_uv2s[0].y;
    // The stored scales are multiplied by new over old, 4 / 2 = 2, without a new layout. The value
    // from before is copied above because the array is changed in place.
    core.UpdateSDFScale(2, 4);
    EXPECT_FLOAT_EQ(arrays.m_uv2s[0].y, 2 * before);
}
} // namespace
