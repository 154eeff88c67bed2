/*
 * Turns marked-up 16-bit text into a flat list of format changes, leaving the text itself
 * untouched. ParseRichText hands each '<' to ParseTag, which recognises the name, reads the value
 * and fills one entry; quads read a list of attributes instead. A second pass runs over the
 * finished entries with a stack and drops the whole list if the nesting fails. Colour values go
 * through ParseRichTextColor, whether they come from a colour tag, a quad attribute or an outside
 * caller.
 */
#include "Runtime/Text/RichText.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct NamedColor
{
    const char* name;
    // Packed with red in the top byte and alpha in the lowest, the order FromRGBA unpacks: orange,
    // 0xffa500ff, becomes 255, 165, 0, 255.
    uint32_t rgba;
};
// Names must be written in lower case here, because the comparison lowers only the text's side.
const NamedColor kNamedColors[] = {
    {"red", 0xff0000ff},     {"cyan", 0x00ffffff},   {"blue", 0x0000ffff},  {"darkblue", 0x0000a0ff},
    {"lightblue", 0xadd8e6ff}, {"purple", 0x800080ff}, {"yellow", 0xffff00ff}, {"lime", 0x00ff00ff},
    {"fuchsia", 0xff00ffff}, {"white", 0xffffffff},  {"silver", 0xc0c0c0ff}, {"grey", 0x808080ff},
    {"black", 0x000000ff},   {"orange", 0xffa500ff}, {"brown", 0xa52a2aff}, {"maroon", 0x800000ff},
    {"green", 0x008000ff},   {"olive", 0x808000ff},  {"navy", 0x000080ff},  {"teal", 0x008080ff},
    {"aqua", 0x00ffffff},    {"magenta", 0xff00ffff},
};

ColorRGBA32 FromRGBA(uint32_t rgba)
{
    return ColorRGBA32(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba));
}

int HexDigit(uint16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint16_t Lower(uint16_t c) { return c >= 'A' && c <= 'Z' ? uint16_t(c - 'A' + 'a') : c; }

// Only the text is lowered, so the name passed in must already be lower case. Lengths are compared
// first, which makes an empty text match none of the names in use.
bool EqualsIgnoringCase(const uint16_t* text, int length, const char* name)
{
    const int n = int(std::strlen(name));
    if (n != length)
        return false;
    for (int i = 0; i < n; ++i)
        if (Lower(text[i]) != uint16_t(name[i]))
            return false;
    return true;
}

// A value as ASCII, its quotation marks taken off.
std::string ValueText(const uint16_t* value, int length)
{
    // Quotes come off only as a matching pair; a lone or mismatched quote stays in the value, and
    // a number behind it then parses as 0.
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0])
    {
        ++value;
        length -= 2;
    }
    std::string text;
    // Units beyond ASCII become '?', which ends a number at that point instead of being cut down
    // to some unrelated character.
    for (int i = 0; i < length; ++i)
        text.push_back(value[i] < 128 ? char(value[i]) : '?');
    return text;
}

// Reads leading digits and ignores the rest: "12px" gives 12, and text without a number gives 0.
int ParseInt(const std::string& text) { return int(std::strtol(text.c_str(), nullptr, 10)); }
float ParseFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

enum TagKind
{
    kTagNone,
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
};

TagKind TagOfName(const uint16_t* name, int length)
{
    static const struct
    {
        const char* name;
        TagKind kind;
    } kTags[] = {{"b", kTagBold},         {"i", kTagItalic},        {"color", kTagColor},
                 {"size", kTagSize},      {"material", kTagMaterial}, {"quad", kTagQuad}};
    for (const auto& tag : kTags)
        if (EqualsIgnoringCase(name, length, tag.name))
            return tag.kind;
    return kTagNone;
}

uint16_t FlagOf(TagKind kind)
{
    switch (kind)
    {
    case kTagBold: return kFormatBold;
    case kTagItalic: return kFormatItalic;
    case kTagColor: return kFormatColor;
    case kTagSize: return kFormatSize;
    case kTagMaterial: return kFormatMaterial;
    case kTagQuad: return kFormatQuad;
    default: return 0;
    }
}

// The attributes of a quad tag: space-separated name=value pairs.
void ParseQuadAttributes(const uint16_t* text, int length, TextFormatChange& change)
{
    int i = 0;
    while (i < length)
    {
        while (i < length && text[i] == ' ')
            ++i;
        const int nameStart = i;
        while (i < length && text[i] != '=' && text[i] != ' ')
            ++i;
        const int nameLength = i - nameStart;
        // A word without '=' is skipped. Here i stands on a space or at the end, so the next round
        // still moves forward.
        if (i >= length || text[i] != '=')
            continue;
        ++i;
        const int valueStart = i;
        // A quoted value may contain spaces. The range kept includes both quotes, which ValueText
        // or ParseRichTextColor takes off later.
        if (i < length && (text[i] == '"' || text[i] == '\''))
        {
            const uint16_t quote = text[i++];
            while (i < length && text[i] != quote)
                ++i;
            if (i < length)
                ++i;
        }
        else
            while (i < length && text[i] != ' ')
                ++i;
        const uint16_t* name = text + nameStart;
        const std::string value = ValueText(text + valueStart, i - valueStart);
        if (EqualsIgnoringCase(name, nameLength, "x"))
            change.quadRect.x = ParseFloat(value);
        else if (EqualsIgnoringCase(name, nameLength, "y"))
            change.quadRect.y = ParseFloat(value);
        else if (EqualsIgnoringCase(name, nameLength, "width"))
            change.quadRect.width = ParseFloat(value);
        else if (EqualsIgnoringCase(name, nameLength, "height"))
            change.quadRect.height = ParseFloat(value);
        else if (EqualsIgnoringCase(name, nameLength, "material"))
        {
            // Material, size and colour also raise their flag beside kFormatQuad, so a reader can
            // tell a given value from a default. The rectangle needs none, as it starts out as 0,
            // 0, 1, 1.
            change.material = ParseInt(value);
            change.flags |= kFormatMaterial;
        }
        else if (EqualsIgnoringCase(name, nameLength, "size"))
        {
            change.size = ParseInt(value);
            change.flags |= kFormatSize;
        }
        else if (EqualsIgnoringCase(name, nameLength, "color"))
        {
            change.color = ParseRichTextColor(text + valueStart, i - valueStart);
            change.flags |= kFormatColor;
        }
    }
}

// A tag starting at text[start] ('<'); false when it is no tag.
bool ParseTag(const uint16_t* text, int length, int start, TextFormatChange& change, bool& addClosing)
{
    addClosing = false;
    int end = start + 1;
    // Stopping at another '<' lets stray signs pass: in "a < <b>" the first '<' is rejected and
    // the second still starts a tag.
    while (end < length && text[end] != '>' && text[end] != '<')
        ++end;
    if (end >= length || text[end] != '>')
        return false;
    int i = start + 1;
    // Reading text[i] stays in range even for "<>", where i equals end and the unit is the '>'
    // itself.
    const bool closing = text[i] == '/';
    if (closing)
        ++i;
    int nameEnd = i;
    while (nameEnd < end && text[nameEnd] != '=' && text[nameEnd] != ' ')
        ++nameEnd;
    const TagKind kind = TagOfName(text + i, nameEnd - i);
    if (kind == kTagNone)
        return false;
    change = TextFormatChange();
    change.start = start;
    // Counts both brackets: "<b>" at 0 has end 2 and length 3.
    change.length = end + 1 - start;
    change.flags = FlagOf(kind);
    if (closing)
    {
        // A closing tag takes nothing after its name, so "</b >" is plain text. "</quad>" is
        // refused too, because a quad gets its closing entry from ParseRichText.
        if (nameEnd != end || kind == kTagQuad)
            return false;
        change.flags |= kFormatClosing;
        return true;
    }
    if (kind == kTagQuad)
    {
        ParseQuadAttributes(text + nameEnd, end - nameEnd, change);
        addClosing = true;
        return true;
    }
    const bool hasValue = nameEnd < end && text[nameEnd] == '=';
    // Bold and italic accept no value, not even a trailing space.
    if (kind == kTagBold || kind == kTagItalic)
        return nameEnd == end;
    // The '=' must directly follow the name: "<size=20>" is a tag, "<size 20>" is plain text.
    if (!hasValue)
        return false;
    const uint16_t* value = text + nameEnd + 1;
    const int valueLength = end - nameEnd - 1;
    if (kind == kTagColor)
        change.color = ParseRichTextColor(value, valueLength);
    else if (kind == kTagSize)
        change.size = ParseInt(ValueText(value, valueLength));
    else
        change.material = ParseInt(ValueText(value, valueLength));
    return true;
}
} // namespace

ColorRGBA32 ParseRichTextColor(const uint16_t* value, int length)
{
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0])
    {
        ++value;
        length -= 2;
    }
    const ColorRGBA32 white(255, 255, 255, 255);
    if (length > 0 && value[0] == '#')
    {
        const int digits = length - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
            return white;
        uint32_t nibbles[8];
        for (int i = 0; i < digits; ++i)
        {
            const int d = HexDigit(value[1 + i]);
            if (d < 0)
                return white;
            nibbles[i] = uint32_t(d);
        }
        // Alpha starts at 255, so the forms with 3 or 6 digits are opaque.
        uint32_t channel[4] = {0, 0, 0, 255};
        const bool shortForm = digits <= 4;
        const int channels = shortForm ? digits : digits / 2;
        // A single digit is doubled by multiplying by 17 (15 gives 255, 8 gives 136), so "#f80"
        // equals "#ff8800". In the long form "80" gives 8 * 16 + 0 = 128.
        for (int c = 0; c < channels; ++c)
            channel[c] = shortForm ? nibbles[c] * 17 : nibbles[2 * c] * 16 + nibbles[2 * c + 1];
        return ColorRGBA32(uint8_t(channel[0]), uint8_t(channel[1]), uint8_t(channel[2]), uint8_t(channel[3]));
    }
    for (const NamedColor& named : kNamedColors)
        if (EqualsIgnoringCase(value, length, named.name))
            return FromRGBA(named.rgba);
    return white;
}

std::vector<TextFormatChange> ParseRichText(const uint16_t* text, int length)
{
    std::vector<TextFormatChange> changes;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;
        TextFormatChange change;
        bool addClosing = false;
        if (!ParseTag(text, length, i, change, addClosing))
            continue;
        changes.push_back(change);
        if (addClosing)
        {
            TextFormatChange close;
            // The closing entry sits just behind the tag and covers no characters: "<quad>" at 2
            // has length 6, so it closes at 8.
            close.start = change.start + change.length;
            close.length = 0;
            close.flags = uint16_t(kFormatQuad | kFormatClosing);
            changes.push_back(close);
        }
        // Together with the loop's own increment this lands on the unit after '>'.
        i += change.length - 1;
    }
    // Tags must nest: each closing tag closes the innermost open one of its kind.
    std::vector<uint16_t> open;
    for (const TextFormatChange& change : changes)
    {
        const uint16_t kind = uint16_t(change.flags & ~kFormatClosing);
        // A quad's flags may also hold size, colour or material bits. Pushing kFormatQuad alone
        // lets its closing entry match.
        if ((change.flags & kFormatClosing) == 0)
            open.push_back(change.flags & kFormatQuad ? uint16_t(kFormatQuad) : kind);
        else if (open.empty() || open.back() != kind)
            return {};
        else
            open.pop_back();
    }
    if (!open.empty())
        return {};
    return changes;
}
