// Input of the text pipeline: the three sources, the number writers, the character buffer, the sizing
// pre-pass and the rich-text tags.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace GlyphKit
{
namespace
{
// Turns text from one of three sources into a zero-ended buffer of character codes, counts what it
// needs and carries out its rich-text tags. The setters note the current source and raise the
// parsing flag; ParseInputText lowers it and fills m_char_buffer, except for SetCharArray, which
// has filled it already. GetArraySizes only counts, while SetArraySizes also grows the character
// records and, through the policy, the mesh. With rich text on, both passes hand a '<' to
// ValidateHtmlTag, which changes shared layout state (style, size, colours, advance), so even a
// counting pass leaves those changes behind.
bool IsWhiteSpaceCode(int32_t c)
{
    // Tab, line feed, carriage return and space take a character record but no quad. A no-break
    // space (160) is not in the list, so it counts as visible.
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// The value codes of the colour names and of the alignment values.
bool NamedColor(int32_t valueCode, Color32& color)
{
    switch (valueCode)
    {
        // Codes come from ValidateHtmlTag: each character from '=' on, times its 1-based position
        // in the tag. For "color=red" that is 61*6 + 114*7 + 101*8 + 100*9 = 2872. The position of
        // '=' enters the sum, so these codes hold only behind a five-letter tag name.
        case 2872: color = Color32(255, 0, 0, 255); return true;
        case 5128: color = Color32(0, 255, 0, 255); return true;
        case 3979: color = Color32(0, 0, 255, 255); return true;
        case 5247: color = Color32(255, 255, 255, 255); return true;
        case 4956: color = Color32(0, 0, 0, 255); return true;
        case 6373: color = Color32(255, 128, 0, 255); return true;
        case 6632: color = Color32(160, 32, 240, 255); return true;
        case 6722: color = Color32(255, 235, 4, 255); return true;
        default: return false;
    }
}

void LogText(const std::string& text, bool warning)
{
    System::String* message = Script::NewString(text.c_str());
    if (warning)
        ZanthEngine::Debug::LogWarning(message);
    else
        ZanthEngine::Debug::Log(message);
}
} // namespace

// The policy is asked once here whether the text is in world space, and the answer steers tag
// handling and sizing from then on. Entry p of k_Power is half a unit of the p-th decimal, which
// AddFloatToCharArray adds to round.
GlyphTextCore::GlyphTextCore(GlyphTextPolicy& policy)
    : m_policy(policy), m_world(policy.IsWorldSpace()),
      k_Power{0.5f, 0.05f, 0.005f, 0.0005f, 0.00005f, 0.000005f, 0.0000005f, 0.00000005f, 0.000000005f, 0.0000000005f}
{
    m_input_CharArray.assign(256, 0);
    m_char_buffer.assign(8, 0);
    // The length limits what counts as a tag: 16 units hold 15 characters and the closing zero,
    // just enough for "color=#RRGGBBAA".
    m_htmlTag.assign(m_world ? 128 : 16, 0);
    m_textInfo = GT_TextInfo();
    if (m_world)
    {
        m_textInfo.wordInfo.clear();
        m_textInfo.lineInfo.assign(4, GT_LineInfo());
        m_textInfo.pageInfo.assign(16, GT_PageInfo());
        m_textInfo.meshInfo = GT_MeshInfo();
    }
}

void GlyphTextCore::set_text(const std::u16string& text)
{
    // Only stored here; backslash escapes are turned into control codes later, in ParseInputText.
    m_text = text;
    m_inputSource = TextInputSources::Text;
    isInputParsingRequired = havePropertiesChanged = true;
}

void GlyphTextCore::set_text(const System::String* text)
{
    // A null string acts as an empty text, so it clears what was shown.
    set_text(text != nullptr ? std::u16string(text->chars, size_t(text->get_Length())) : std::u16string());
}

void GlyphTextCore::SetText(const std::u16string& format, float arg0, float arg1, float arg2)
{
    // Unchanged format and arguments skip both the formatting and the new layout.
    if (format == old_text && arg0 == old_arg0 && arg1 == old_arg1 && arg2 == old_arg2)
        return;
    old_text = format;
    // An argument is remembered only when its placeholder is met. One the format doesn't use stays
    // at 255, so the check above matches later calls only if they pass 255 for it.
    old_arg1 = old_arg2 = 255;
    // The output grows with what is written (the fixed 256 units overran on long texts).
    if (m_input_CharArray.size() < format.size() + 1)
        m_input_CharArray.resize(size_t(NextPowerOfTwo(int32_t(format.size()) + 1)), 0);
    int32_t n = 0;
    // Declared outside the loop, so a precision holds until the next one given: in "{0:2} {1}"
    // both numbers get two decimals.
    int32_t precision = 0;
    const int32_t length = int32_t(format.size());
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = format[size_t(i)];
        // A placeholder needs two characters after the '{', and a third when the second is ':', so
        // the reads of i + 1 to i + 3 below stay inside the format.
        const bool placeholder = c == u'{' && i + 2 < length && (format[size_t(i + 2)] != u':' || i + 3 < length);
        if (!placeholder)
        {
            // A '{' too near the end prints as it stands.
            EnsureInputRoom(n + 1);
            m_input_CharArray[size_t(n++)] = c;
            continue;
        }
        const bool hasPrecision = format[size_t(i + 2)] == u':';
        if (hasPrecision)
            precision = int32_t(format[size_t(i + 3)]) - '0';
        switch (format[size_t(i + 1)])
        {
            case u'0': old_arg0 = arg0; AddFloatToCharArray(arg0, n, precision); break;
            case u'1': old_arg1 = arg1; AddFloatToCharArray(arg1, n, precision); break;
            case u'2': old_arg2 = arg2; AddFloatToCharArray(arg2, n, precision); break;
            default: break;
        }
        // Together with the loop's own step this passes the closing brace: "{0}" is 3 units (2 +
        // 1) and "{0:2}" is 5 (4 + 1).
        i += hasPrecision ? 4 : 2;
    }
    // The number writers reserve room for their own output only, so the closing zero needs its own
    // check.
    EnsureInputRoom(n + 1);
    m_input_CharArray[size_t(n)] = 0;
    m_charArray_Length = n;
    m_inputSource = TextInputSources::SetText;
    isInputParsingRequired = havePropertiesChanged = true;
}

void GlyphTextCore::EnsureInputRoom(int32_t need)
{
    // Resizing keeps what is already written, which matters because this runs in the middle of
    // formatting.
    if (size_t(need) > m_input_CharArray.size())
        m_input_CharArray.resize(size_t(NextPowerOfTwo(need)), 0);
}

void GlyphTextCore::AddIntToCharArray(int32_t number, int32_t& index, int32_t precision)
{
    (void)precision;
    EnsureInputRoom(index + 12); // a sign and ten digits
    // 64 bits wide so that the lowest int32, -2147483648, can be negated without overflow.
    int64_t value = number;
    if (value < 0)
    {
        m_input_CharArray[size_t(index++)] = u'-';
        value = -value;
    }
    // Taken after the sign, so the reversal below turns only the digits and leaves '-' in front.
    const int32_t first = index;
    // The body runs at least once, so zero is written as "0". Digits come out lowest first: 120
    // gives "021" before the reversal.
    do
    {
        m_input_CharArray[size_t(index++)] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::reverse(m_input_CharArray.begin() + first, m_input_CharArray.begin() + index);
}

void GlyphTextCore::AddFloatToCharArray(float number, int32_t& index, int32_t precision)
{
    EnsureInputRoom(index + 12);
    if (number < 0)
    {
        m_input_CharArray[size_t(index++)] = u'-';
        number = -number;
    }
    // Rounds half up before the number is split, so a carry reaches the whole part: 2.96 with one
    // decimal becomes 3.01 and prints "3.0". The clamp keeps the index inside the ten entries.
    number += k_Power[std::clamp(precision, 0, 9)];
    // 2147483520 is the largest float below 2^31; a larger value would not fit the int32 cast on
    // the next line.
    const float whole = std::min(std::trunc(number), 2147483520.0f);
    AddIntToCharArray(int32_t(whole), index, 0);
    if (precision < 1)
        return;
    EnsureInputRoom(index + precision + 2);
    m_input_CharArray[size_t(index++)] = u'.';
    // Each turn shifts one decimal in front of the point, writes it and removes it. With two
    // decimals, 2.718 was raised to 2.723, so 0.723 yields '7' then '2'.
    float fraction = number - whole;
    for (int32_t p = 0; p < precision; ++p)
    {
        fraction *= 10;
        const int32_t digit = int32_t(fraction);
        m_input_CharArray[size_t(index++)] = char16_t(u'0' + digit);
        fraction -= float(digit);
    }
}

template<class Source>
void GlyphTextCore::CopyWithEscapes(const Source& source, int32_t length, bool powerOfTwo)
{
    // An escape shrinks two units to one, so the output is never longer than the input. Testing
    // with >= leaves room for the closing zero: 8 characters don't fit a buffer of 8.
    if (length >= int32_t(m_char_buffer.size()))
    {
        const int32_t size = powerOfTwo || length <= 1024 ? NextPowerOfTwo(length + 1) : length + 256;
        m_char_buffer.assign(size_t(size), 0);
    }
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = source[size_t(i)];
        // A backslash in last place has no partner and is copied as it is, as is one before any
        // letter other than n, r or t.
        if (c == u'\\' && i < length - 1)
        {
            const char16_t next = source[size_t(i + 1)];
            const int32_t escaped = next == u'n' ? 10 : next == u'r' ? 13 : next == u't' ? 9 : 0;
            if (escaped != 0)
            {
                m_char_buffer[size_t(n++)] = escaped;
                ++i;
                continue;
            }
        }
        m_char_buffer[size_t(n++)] = c;
    }
    // The buffer isn't shortened for a smaller text, so old codes may follow this zero; the sizing
    // passes stop at it.
    m_char_buffer[size_t(n)] = 0;
}

void GlyphTextCore::SetCharArray(const char16_t* chars, int32_t length)
{
    // Null or empty input leaves the previous text and source in place.
    if (chars == nullptr || length <= 0)
        return;
    // Copied at once, so the caller's array isn't needed when ParseInputText runs later.
    CopyWithEscapes(chars, length, true);
    m_inputSource = TextInputSources::SetCharArray;
    isInputParsingRequired = havePropertiesChanged = true;
}

void GlyphTextCore::ParseInputText()
{
    isInputParsingRequired = false;
    switch (m_inputSource)
    {
        case TextInputSources::Text: CopyWithEscapes(m_text, int32_t(m_text.size()), false); break;
        case TextInputSources::SetText:
            if (m_charArray_Length > 0)
                CopyWithEscapes(m_input_CharArray, m_charArray_Length, false);
            break;
        case TextInputSources::SetCharArray: break;
    }
}

int32_t GlyphTextCore::GetArraySizes(const std::vector<int32_t>& chars)
{
    m_isUsingBold = false;
    m_VisibleCharacters.clear();
    int32_t total = 0;
    // Stops at the first zero, not at the end of the vector, since the buffer is often longer than
    // its text.
    for (int32_t i = 0; i < int32_t(chars.size()) && chars[size_t(i)] != 0; ++i)
    {
        int32_t end = 0;
        // A '<' that opens no valid tag falls through and is counted as an ordinary character.
        if (m_isRichText && chars[size_t(i)] == '<' && ValidateHtmlTag(chars, i + 1, end))
        {
            i = end;
            // Looks at the style in force, not at the tag just read, so bold set before this pass
            // is noticed at the first accepted tag.
            if ((m_style & kStyleBold) != 0)
                m_isUsingBold = true;
            continue;
        }
        m_VisibleCharacters.push_back(char16_t(chars[size_t(i)]));
        ++total;
    }
    return total;
}

int32_t GlyphTextCore::SetArraySizes(const std::vector<int32_t>& chars)
{
    m_isUsingBold = false;
    // GetArraySizes doesn't consume a sprite tag's flag. Left set, it would make the first
    // accepted tag below count as a sprite.
    m_isSprite = false;
    if (!m_world)
        m_fontIndex = 0;
    m_VisibleCharacters.clear();
    std::fill(std::begin(m_meshAllocCount), std::end(m_meshAllocCount), 0);
    int32_t total = 0, visible = 0, sprites = 0;
    // A canvas draws no more quads than its vertex limit holds: the characters after them are not
    // laid out, so a text of any length costs the records of what can be drawn only.
    const int32_t drawable = m_world ? std::numeric_limits<int32_t>::max() : kMaxCanvasVertices / 4;
    m_cutAtDrawable = false;
    for (int32_t i = 0; i < int32_t(chars.size()) && chars[size_t(i)] != 0; ++i)
    {
        if (total >= drawable)
        {
            // Warned once per object; the flag isn't lowered here, so repeated layouts don't fill
            // the log.
            if (!m_warnedVertexLimit)
                LogText(vertexLimitMessage, true);
            m_warnedVertexLimit = true;
            m_cutAtDrawable = true;
            break;
        }
        const int32_t c = chars[size_t(i)];
        int32_t end = 0;
        if (m_isRichText && c == '<' && ValidateHtmlTag(chars, i + 1, end))
        {
            i = end;
            // Each accepted tag met with underline on reserves three more quads, not just the one
            // that opens it: "<u><b>ab" gives 3 + 3 + 2 = 8.
            if ((m_style & kStyleUnderline) != 0)
                visible += 3;
            if ((m_style & kStyleBold) != 0)
                m_isUsingBold = true;
            if (m_isSprite)
            {
                // A sprite stands in the text as one private-use character, 0xE000 plus its index.
                // It takes a character record but isn't added to the visible quads.
                m_VisibleCharacters.push_back(char16_t(0xE000 + m_spriteIndex));
                m_isSprite = false;
                ++sprites;
                ++total;
            }
            continue;
        }
        if (!IsWhiteSpaceCode(c))
        {
            ++visible;
            // Quads are also counted per font slot; the font tag moves m_fontIndex, and its range
            // check guards this index.
            if (!m_world)
                ++m_meshAllocCount[m_fontIndex];
        }
        m_VisibleCharacters.push_back(char16_t(c));
        ++total;
    }
    m_spriteCount = m_world ? 0 : sprites;
    if (!m_world)
        m_policy.SpritesCounted(m_spriteCount);
    // Grows only, and assign replaces the old records with blank ones, so nothing kept in them
    // survives a growth.
    if (int32_t(m_textInfo.characterInfo.size()) < total)
        m_textInfo.characterInfo.assign(size_t(GrownCapacity(total)), GT_CharacterInfo());
    // Four vertices per quad. The first allocation asks for the exact count; later ones ask for
    // GrownCapacity.
    if (visible * 4 > m_policy.VertexCapacity())
    {
        if (m_isFirstAllocation)
        {
            m_policy.SetMeshArrays(visible);
            m_isFirstAllocation = false;
        }
        else
            m_policy.SetMeshArrays(GrownCapacity(visible));
    }
    return total;
}

int32_t GlyphTextCore::HexToInt(char16_t hex)
{
    if (hex >= u'0' && hex <= u'9')
        return hex - u'0';
    if (hex >= u'A' && hex <= u'F')
        return hex - u'A' + 10;
    if (hex >= u'a' && hex <= u'e')
        return hex - u'a' + 10;
    // Covers 'f', which the range above leaves out, and also every character that is no hex digit.
    return 15;
}

Color32 GlyphTextCore::HexCharsToColor(const char16_t* h, int32_t tagCount) const
{
    auto byte = [&](int32_t at) { return uint8_t(HexToInt(h[at]) * 16 + HexToInt(h[at + 1])); };
    // The length tells the form: 7 and 9 are "#RRGGBB" and "#RRGGBBAA", with digits from index 1;
    // 13 and 15 have "color=" in front, which moves them to index 7.
    switch (tagCount)
    {
        case 7: return Color32(byte(1), byte(3), byte(5), 255);
        case 9: return Color32(byte(1), byte(3), byte(5), byte(7));
        case 13: return Color32(byte(7), byte(9), byte(11), 255);
        case 15: return Color32(byte(7), byte(9), byte(11), byte(13));
        default: return Color32(255, 255, 255, 255);
    }
}

float GlyphTextCore::ConvertToFloat(const char16_t* chars, int32_t startIndex, int32_t endIndex, int32_t decimalPointIndex)
{
    // Without a point the number is read as if one followed its last digit. Zero can mean "none"
    // because in a tag the value starts after the '='.
    if (decimalPointIndex < 1)
        decimalPointIndex = endIndex + 1;
    float sign = 1;
    if (startIndex <= endIndex && chars[startIndex] == u'-')
    {
        sign = -1;
        ++startIndex;
    }
    if (startIndex <= endIndex && (chars[startIndex] == u'+' || chars[startIndex] == u'%'))
        ++startIndex;
    static const float kPlaces[] = {0.001f, 0.01f, 0.1f, 0, 1, 10, 100, 1000};
    float sum = 0;
    for (int32_t i = startIndex; i <= endIndex; ++i)
    {
        const int32_t e = decimalPointIndex - i;
        // e is the digit's distance to the point, and e + 3 picks its weight. "12.5" has its point
        // at 2: '1' has e = 2 (10), '2' has 1 (1), '5' has -1 (0.1). Digits beyond four whole or
        // three decimal places add nothing.
        if (e >= -3 && e <= 4 && e != 0)
            sum += float(int32_t(chars[i]) - 48) * kPlaces[e + 3];
    }
    return sign * sum;
}

// One table: the tag's scan, then a case for each rich-text tag.
bool GlyphTextCore::ValidateHtmlTag(const std::vector<int32_t>& chars, int32_t startIndex, int32_t& endIndex)
{
    // Cleared so that nothing of the previous tag is left behind the new one when later code reads
    // fixed positions.
    std::fill(m_htmlTag.begin(), m_htmlTag.end(), 0);
    endIndex = startIndex;
    int32_t tagCode = 0, valueCode = 0, valueStart = 0, point = 0, weight = 1;
    int32_t k = 0;
    for (;; ++k)
    {
        const size_t at = size_t(startIndex + k);
        const int32_t c = at < chars.size() ? chars[at] : 0;
        // The end of the text, a full buffer or another '<' means no tag. In "a<b<i>" the first
        // '<' therefore prints and the second can still open a tag.
        if (c == 0 || k >= int32_t(m_htmlTag.size()) || c == '<')
            return false;
        if (c == '>')
            break;
        m_htmlTag[size_t(k)] = char16_t(c);
        if (c == '=')
            weight = 0;
        // The name before '=' goes into tagCode and the rest, '=' included, into valueCode, each
        // character times its 1-based position. "/b" gives 47*1 + 98*2 = 243, and "color=red"
        // gives 1659 and 2872. Codes are sums, so a new tag must be checked for a clash with the
        // existing cases.
        tagCode += weight * (k + 1) * c;
        valueCode += (1 - weight) * (k + 1) * c;
        if (c == '.')
            point = k;
        if (c == '=')
            valueStart = k + 1;
    }
    // Points at the '>', so the caller's loop goes on with the character after it. It is set even
    // if the tag is rejected below; callers use it only on true.
    endIndex = startIndex + k;
    m_htmlTag[size_t(k)] = 0; // k < the buffer's length here
    const char16_t* tag = m_htmlTag.data();

    auto push = [&](Color32 color) {
        m_htmlColor = color;
        // The stack holds 32 colours; a further push is not recorded.
        if (m_colorStackIndex < kColorStackSize)
            m_colorStack[m_colorStackIndex++] = color;
    };
    // Tested ahead of the switch because the digits themselves would enter tagCode, leaving no
    // fixed code to match.
    if (tag[0] == u'#' && (k == 7 || k == 9))
    {
        push(HexCharsToColor(tag, k));
        return true;
    }
    const FaceInfo* face = m_fontAsset != nullptr ? m_fontAsset->m_fontInfo : nullptr;
    auto value = [&] { return ConvertToFloat(tag, valueStart, k - 1, point); };
    // Falls back to 1 so that the closing sub and superscript tags never divide by zero.
    auto subSize = [&] { return face != nullptr && face->SubSize > 0 ? face->SubSize : 1.0f; };
    auto pointSize = [&] { return face != nullptr ? face->PointSize : 1.0f; };
    auto tabWidth = [&] { return face != nullptr ? face->TabWidth : 0.0f; };
    const float worldFactor = m_world && !m_isOrthographic ? 0.1f : 1.0f;
    // A style set on the whole text through m_fontStyle stays on after the closing tag.
    auto clearUnlessBase = [&](int32_t flag) {
        if ((m_fontStyle & flag) == 0)
            m_style &= ~flag;
    };

    switch (tagCode)
    {
        case 98: m_style |= kStyleBold; return true;
        case 105: m_style |= kStyleItalic; return true;
        case 117: m_style |= kStyleUnderline; return true;
        case 115: m_style |= kStyleStrikethrough; return true;
        case 2995: m_style |= kStyleUpperCase; return true;
        case 4800: m_style |= kStyleSmallCaps; return true;
        case 243: clearUnlessBase(kStyleBold); return true;
        case 257: m_style &= ~kStyleItalic; return true;
        case 281: clearUnlessBase(kStyleUnderline); return true;
        case 277: clearUnlessBase(kStyleStrikethrough); return true;
        case 3778: m_style &= ~kStyleUpperCase; return true;
        case 5807:
            m_style &= ~kStyleSmallCaps;
            m_currentFontSize = m_fontSize;
            m_isRecalculateScaleRequired = true;
            return true;
        case 643:
        case 685:
            m_currentFontSize *= subSize();
            m_fontScale = m_currentFontSize / pointSize() * worldFactor;
            // Uses the scale just computed from the reduced size, so the three assignments must
            // stay in this order.
            m_baselineOffset = m_fontScale * (face == nullptr ? 0 : tagCode == 643 ? face->SubscriptOffset : face->SuperscriptOffset);
            return true;
        case 1020:
        case 1076:
            // Undoes the opening tag by dividing by the same factor, so a size set before the pair
            // comes back.
            m_currentFontSize /= subSize();
            m_baselineOffset = 0;
            m_fontScale = m_currentFontSize / pointSize() * worldFactor;
            return true;
        case 1095:
        {
            const float v = value();
            const char16_t first = tag[valueStart];
            // Relative sizes start from m_fontSize, not the current size, so nested tags don't add
            // up. At 36, "%50" gives 18 and "-6" gives 30, the minus being already part of v.
            if (first == u'%')
                m_currentFontSize = m_fontSize * v / 100;
            else if (first == u'+' || first == u'-')
                m_currentFontSize = m_fontSize + v;
            else if (v == 73493)
                return false;
            else
                m_currentFontSize = v;
            // Only the size changes here; the flag asks for m_fontScale to be worked out again.
            m_isRecalculateScaleRequired = true;
            return true;
        }
        case 1585:
            m_currentFontSize = m_fontSize;
            m_isRecalculateScaleRequired = true;
            return true;
        case 1659:
        {
            if (tag[valueStart] == u'#' && (k == 13 || k == 15))
            {
                push(HexCharsToColor(tag, k));
                return true;
            }
            Color32 named;
            if (!NamedColor(valueCode, named))
                return false;
            push(named);
            return true;
        }
        case 2249:
            // The top entry is the current colour, so closing shows the one below. After red then
            // green, the first close returns to red and the second to m_fontColor32; a surplus
            // close stays at zero.
            m_colorStackIndex -= 1;
            if (m_colorStackIndex <= 0)
            {
                m_htmlColor = m_fontColor32;
                m_colorStackIndex = 0;
            }
            else
                m_htmlColor = m_colorStack[m_colorStackIndex - 1];
            return true;
        // Replaces only the alpha of the current colour, from the two digits after "alpha=#"; the
        // colour stack keeps the old value.
        case 1550: m_htmlColor.a = uint8_t(16 * HexToInt(tag[7]) + HexToInt(tag[8])); return true;
        case 1590:
            switch (valueCode)
            {
                case 4008: m_lineJustification = TextAlignmentOptions::Left; return true;
                case 6496: m_lineJustification = TextAlignmentOptions::Center; return true;
                // 5247 is also the code of white in NamedColor. The two don't collide, since
                // tagCode has already chosen the switch.
                case 5247: m_lineJustification = TextAlignmentOptions::Right; return true;
                case 10897: m_lineJustification = TextAlignmentOptions::Justified; return true;
                default: return false;
            }
        case 2160: m_lineJustification = m_textAlignment; return true;
        // Horizontal values count in widths of a space: "pos=4" puts the pen four space advances
        // from the start at the current scale.
        case 679: m_xAdvance = value() * m_fontScale * tabWidth(); return true;
        case 1531: m_xAdvance += value() * m_fontScale * tabWidth(); return true;
        case 2275: m_indent = m_xAdvance = value() * m_fontScale * tabWidth(); return true;
        case 2964: m_indent = 0; return true;
        case 2154: m_cSpacing = value(); return true;
        case 2824: m_cSpacing = 0; return true;
        case 2164: m_monoSpacing = value(); return true;
        case 2844: m_monoSpacing = 0; return true;
        case 6691: m_lineHeight = value(); return true;
        case 7840: m_lineHeight = 0; return true;
        case 1613:
            // Returning false makes the tag print as plain text in world space, unlike the font
            // and sprite tags below, which log a message and disappear.
            if (m_world)
                return false;
            m_width = value();
            return true;
        case 2204:
            if (m_world)
                return false;
            m_width = 0;
            return true;
        case 1118:
        {
            if (m_world)
            {
                LogText(fontTagMessage, false);
                return true;
            }
            const int32_t slot = int32_t(value());
            if (slot < 0 || slot >= kFontSlots)
                return false;
            m_fontIndex = slot;
            // An empty slot is filled with the main font, so the chosen slot has a font whenever
            // the text has one.
            if (m_fontAssetArray[slot] == nullptr)
                m_fontAssetArray[slot] = m_fontAsset;
            return true;
        }
        case 2287:
        {
            if (m_world)
            {
                LogText(spriteTagMessage, false);
                return true;
            }
            const int32_t index = int32_t(value());
            if (index < 0)
                return false;
            m_spriteIndex = index;
            // SetArraySizes reads and lowers this flag right after the call.
            m_isSprite = true;
            return true;
        }
        case 1019:
            // In other overflow modes the tag does nothing, yet it is still accepted so that it
            // doesn't show in the text.
            if (m_overflowMode == TextOverflowModes::Page)
            {
                m_xAdvance = m_indent;
                m_lineOffset = 0;
                m_pageNumber += 1;
                m_isNewPage = true;
            }
            return true;
        case 2030:
        // Accepted without effect, which keeps these tags from being printed.
        case 241: return true;
        default: return false;
    }
}
} // namespace GlyphKit
