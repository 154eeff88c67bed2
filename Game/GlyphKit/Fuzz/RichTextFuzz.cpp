// Texts with rich-text tags, from the game's strings and the backend, through input, tags, layout and
// the vertex writers of the canvas and world-space copies, with the settings taken from the input.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include <string>

#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/Testing/GlyphKitTestEngine.h"

namespace
{
using namespace GlyphKit;

GlyphTextFont* g_richTextFuzzFont = nullptr; // static storage: the collector sees it

// Sits on top of either vertex writer and answers the layout's questions about its surroundings
// with fixed values. Only the box size comes from the input, so the same layout code runs for
// canvas and world-space text without any scene objects.
template<class Arrays>
class RichTextFuzzPolicy : public Arrays
{
public:
    float width = 100, height = 60;
    void GetCorners(Vector3 corners[4]) const override
    {
        corners[0] = Vector3(0, 0, 0);
        corners[1] = Vector3(0, height, 0);
        corners[2] = Vector3(width, height, 0);
        corners[3] = Vector3(width, 0, 0);
    }
    // A margin of 1 on each side means that the smallest box, 1 by 1, is narrower than its own
    // margins, so layouts with no room at all are reached too.
    Vector4 GetMargins() const override { return Vector4(1, 1, 1, 1); }
    float PackedScaleFactor() const override { return 1; }
    float LossyScaleZ() const override { return 1; }
    float GetPadding(bool extra, bool) override { return extra ? 4.25f : 0.25f; }
    Vector4 GetFontExtent() override { return Vector4(0, 0, 0, 0); }
    bool IsMaskingEnabled() override { return false; }
    bool HasWeightProperty() override { return true; }
};

// Reads the settings in a fixed order, one byte each. Moving, adding or removing a Take changes
// what every later byte means, and with it what saved inputs reproduce.
template<class Arrays>
void LayOut(FuzzInput& input, const std::u16string& text)
{
    RichTextFuzzPolicy<Arrays> policy;
    // Adding 1 maps the byte to 1 to 256, so the box never has a zero side.
    policy.width = float(input.Take<uint8_t>()) + 1;
    policy.height = float(input.Take<uint8_t>()) + 1;
    GlyphTextCore core(policy);
    core.m_fontAsset = g_richTextFuzzFont;
    // One bit per switch. Rich text is inverted, so a zero byte leaves tags on; the seeds' value 5
    // turns on wrapping (1) and kerning (4).
    const uint8_t flags = input.Take<uint8_t>();
    core.m_enableWordWrapping = flags & 1;
    core.m_enableAutoSizing = flags & 2;
    core.m_enableKerning = flags & 4;
    core.m_isRichText = !(flags & 8);
    core.m_enableExtraPadding = flags & 16;
    core.m_isOrthographic = flags & 32;
    // The remainder keeps each cast in a fixed range whatever the byte is: 0 to 5 here, 0 to 19
    // for alignment, 0 to 3 for each mapping.
    core.m_overflowMode = TextOverflowModes(input.Take<uint8_t>() % 6);
    core.m_textAlignment = TextAlignmentOptions(input.Take<uint8_t>() % 20);
    core.m_horizontalMapping = TextureMappingOptions(input.Take<uint8_t>() % 4);
    core.m_verticalMapping = TextureMappingOptions(input.Take<uint8_t>() % 4);
    // Gives 1 to 96, inside the auto-size bounds of 1 and 100 set below; a byte of 200 becomes 200
    // - 192 + 1 = 9.
    core.m_fontSize = float(input.Take<uint8_t>() % 96) + 1;
    core.m_fontSizeMin = 1;
    core.m_fontSizeMax = 100;
    // The signed cast makes negative limits reachable: 255 becomes -1, and 127 is the largest.
    core.m_maxVisibleCharacters = int8_t(input.Take<uint8_t>());
    core.set_text(text);
    core.UpdateMesh();
    // The same text goes in again with three numbers, on the same core, so this second layout
    // starts from whatever state the first one left.
    core.SetText(text, 3.14159f, -7, 1e9f);
    core.UpdateMesh();
}
} // namespace

// If the engine does not start, the font stays null and every input returns at once.
void ZanthFuzzInitialize()
{
    if (GlyphKit::Testing::StartGlyphKitEngineOnce())
        g_richTextFuzzFont = GlyphKit::Testing::MakeGridFont();
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // Plain ASCII, so each char widens directly to one UTF-16 unit. Some are malformed on purpose:
    // one ends in an open brace, and the last closes four colours after opening three and ends in
    // a bare "<".
    const char* texts[] = {
        "Plain words that wrap around the edge of a narrow box.",
        "<b>bold</b> <i>italic</i> <u>under</u> <s>strike</s> <color=#FF000080>red</color> <color=red>x</color>",
        "<size=+10>big</size> <size=%50>small</size> <sub>a</sub><sup>b</sup> <smallcaps>caps</smallcaps>",
        "<align=center>mid</align>\nline\rback\ttab <pos=2>p <space=1>s <indent=3>i</indent> <cspace=2>c</cspace>",
        "<mspace=5>mono</mspace> <line-height=20>lh</line-height> <font=3>f</font> <sprite=2> <page>next",
        "{0:2} and {1} and {2:0} then {",
        "<color=#00FF00><color=#0000FF><color=#FFFFFF></color></color></color></color> unknown <tag> <",
    };
    int number = 0;
    for (const char* text : texts)
    {
        FuzzInputWriter writer;
        writer.Put<uint8_t>(0).Put<uint8_t>(40).Put<uint8_t>(30).Put<uint8_t>(5).Put<uint8_t>(1).Put<uint8_t>(7);
        writer.Put<uint8_t>(1).Put<uint8_t>(2).Put<uint8_t>(24).Put<uint8_t>(255);
        for (const char* p = text; *p; ++p)
            writer.Put<char16_t>(char16_t(*p));
        // Named by number: the texts hold slashes, which a file name cannot.
        seeds.Add("rich-text-" + std::to_string(++number), writer.Bytes().data(), writer.Bytes().size());
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (g_richTextFuzzFont == nullptr)
        return 0;
    FuzzInput input(data, size);
    const bool world = input.Take<uint8_t>() & 1;
    // A copy with its own read position: input moves on to the text while LayOut later reads the
    // settings from here.
    FuzzInput settings = input;
    // The text is what follows the eleven setting bytes, as UTF-16 code units.
    for (int i = 0; i < 10; ++i)
        input.Take<uint8_t>();
    std::u16string text;
    // Needs two bytes for each unit, so a single byte left at the end is ignored.
    while (input.RestSize() >= 2)
        text.push_back(input.Take<char16_t>());
    if (world)
        LayOut<WorldMeshArrays>(settings, text);
    else
        LayOut<CanvasVertexArray>(settings, text);
    return 0;
}
