/*
 * Small helpers that compare, lower, parse, hex-code and split text as plain bytes. Case changes
 * cover ASCII letters only, which leaves UTF-8 sequences intact. The C-string comparisons, the
 * joins and the number parsers accept null as empty text, and the parsers return a value for
 * malformed text instead of reporting an error.
 */
#include "Foundation/Strings/StringUtility.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); the range test keeps it away from other
// bytes.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c; }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline uint32_t DigitValue(char c) { return IsDigit(c) ? uint32_t(c - '0') : 0; }

// Not validated: '0'-'9' give 0-9, 'a'-'f' and 'A'-'F' give 10-15, anything else some nibble.
inline uint8_t HexNibble(char c) { return uint8_t(((c & 0x0F) + (c >= 'A' ? 9 : 0)) & 0x0F); }

// The values rise from 'd' to 'p' and fill the hex digit just above the 12 bits of the build
// number, so versions with equal numbers order by letter first and build second. An unknown letter
// gives 0 and sorts below them all.
uint32_t ReleaseKind(char letter)
{
    switch (letter)
    {
    case 'd': return 0x2000;
    case 'a': return 0x4000;
    case 'b': return 0x6000;
    case 'f':
    case 'r': return 0x8000;
    case 'p': return 0xA000;
    default: return 0;
    }
}
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

int StrCmp(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    // Testing only a for its end is enough: when b ends first, its terminator differs from *a and
    // stops the loop.
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    // Bytes from 0x80 up are negative here and sort before ASCII, so data ordered with this
    // function must be searched with the same order.
    return int(static_cast<signed char>(*a)) - int(static_cast<signed char>(*b));
}

int StrICmp(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    while (*a != '\0' && LowerAscii(*a) == LowerAscii(*b))
    {
        ++a;
        ++b;
    }
    // Letters compare in lower case, so '_' (0x5F) sorts before 'A' here but after it in StrCmp.
    return int(static_cast<signed char>(LowerAscii(*a))) - int(static_cast<signed char>(LowerAscii(*b)));
}

EngineString ToLower(std::string_view text)
{
    EngineString result(text.data(), text.size());
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

int StringToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    return int(std::strtol(text, nullptr, 10));
}

EngineString IntToString(int n)
{
    // The longest text of a 32-bit int, "-2147483648", takes 12 bytes with its terminator.
    char buffer[16];
    int length = snprintf(buffer, sizeof(buffer), "%i", n);
    return EngineString(buffer, size_t(length));
}

// Stops at the first character that does not fit: "-12.5x" gives -12.5 and a count of 5. A sign or
// point without digits is still counted as used, so a count above 0 does not prove that a number
// was read.
float SimpleStringToFloat(const char* text, int* count)
{
    if (text == nullptr)
    {
        if (count)
            *count = 0;
        return 0.0f;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Digits accumulate in double and are narrowed to float once, at the end, which keeps rounding
    // errors small.
    double value = 0.0;
    while (IsDigit(*p))
        value = value * 10.0 + double(*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (IsDigit(*p))
        {
            value += double(*p++ - '0') * weight;
            weight *= 0.1;
        }
    }
    if (count)
        *count = int(p - text);
    return float(negative ? -value : value);
}

EngineString ConcatStrings(const char* a, const char* b)
{
    EngineString result(a ? a : "");
    result += b ? b : "";
    return result;
}

EngineString ConcatStrings(const EngineString& a, const char* b)
{
    EngineString result(a);
    result += b ? b : "";
    return result;
}

void HexStringToBytes(std::string_view text, size_t byteCount, void* bytes)
{
    uint8_t* out = static_cast<uint8_t*>(bytes);
    for (size_t i = 0; i < byteCount; ++i)
    {
        // "abc" with a byteCount of 2 gives 0xAB and 0xC0, because the missing low digit is 0.
        uint8_t high = 2 * i < text.size() ? HexNibble(text[2 * i]) : 0;
        uint8_t low = 2 * i + 1 < text.size() ? HexNibble(text[2 * i + 1]) : 0;
        out[i] = uint8_t(high << 4 | low);
    }
}

EngineString BytesToHexString(const void* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    EngineString result(count * 2, '\0');
    for (size_t i = 0; i < count; ++i)
    {
        result[2 * i] = kDigits[in[i] >> 4];
        result[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
    return result;
}

uint32_t GetNumericVersion(std::string_view text)
{
    if (text.empty())
        return 0;
    const size_t n = text.size();
    size_t i = 0;
    // The first character is consumed whether or not it is a digit; a second one joins the major
    // number only if it is.
    uint32_t major = DigitValue(text[i++]);
    if (i < n && IsDigit(text[i]))
        major = major * 10 + DigitValue(text[i++]);

    uint32_t minor = 0, patch = 0, kind = 0, build = 0;
    bool ended = false;
    // Minor and patch: ".<digit>" each; a '.' at the very end stops parsing.
    for (uint32_t* part : {&minor, &patch})
    {
        // Without a '.' here the part stays 0 and nothing is consumed, so "5a2" goes straight on
        // to its letter.
        if (ended || i >= n || text[i] != '.')
            continue;
        if (i + 1 >= n)
        {
            ended = true;
            break;
        }
        *part = DigitValue(text[i + 1]);
        i += 2;
    }
    if (!ended)
    {
        // Text that ends here counts as 'r', so "5.1" packs to 0x05108000. After a final '.' this
        // is skipped and kind stays 0: "5." gives 0x05000000.
        kind = i < n ? ReleaseKind(text[i++]) : ReleaseKind('r');
        for (int digits = 0; digits < 3 && i < n && IsDigit(text[i]); ++digits)
            build = build * 10 + DigitValue(text[i++]);
    }

    // Each decimal digit gets a hex digit of its own; the % 10 keeps it within its four bits.
    return ((major / 10) % 10) << 28 | (major % 10) << 24 | (minor % 10) << 20 | (patch % 10) << 16 | kind |
           ((build / 100) % 10) << 8 | ((build / 10) % 10) << 4 | (build % 10);
}

DynamicArray<EngineString> SplitString(const char* text, size_t length, char separator)
{
    DynamicArray<EngineString> pieces;
    if (text == nullptr)
        return pieces;
    size_t start = 0;
    // i runs one past the last character so that the end closes the final piece as a separator
    // would. The i == length test comes first and keeps text[length] from being read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}
