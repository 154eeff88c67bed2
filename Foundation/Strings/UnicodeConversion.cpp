/*
 * Converts between UTF-8 and UTF-16 one code point at a time. The two Range functions do the work:
 * they move the caller's pointers past what was converted and, on a problem, leave the source at
 * the start of the sequence that failed, so a caller can resume there or report the place. The
 * wrappers run them leniently over whole buffers and treat only illegal input as failure.
 * AppendUTF8 stands apart and encodes single code points with its own code.
 */
#include "Foundation/Strings/UnicodeConversion.h"

namespace
{
constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxBmp = 0xFFFF;
constexpr uint32_t kMaxUtf16 = 0x10FFFF;
constexpr uint32_t kHighSurrogateStart = 0xD800;
constexpr uint32_t kHighSurrogateEnd = 0xDBFF;
constexpr uint32_t kLowSurrogateStart = 0xDC00;
constexpr uint32_t kLowSurrogateEnd = 0xDFFF;

// Number of trailing bytes announced by a lead byte.
int TrailingBytes(uint8_t lead)
{
    // Continuation bytes (0x80 to 0xBF) also answer 0 here; IsLegalSequence refuses them as a
    // lead, and refuses the five- and six-byte forms by their length.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// What the lead byte's marker bits add to the accumulated value, per sequence length - 1.
constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

// The caller must pass the length announced by the lead byte and have that many bytes readable.
bool IsLegalSequence(const uint8_t* s, int length)
{
    if (length > 4)
        return false;
    for (int i = length - 1; i >= 1; --i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        uint8_t second = s[1];
        // After these leads the second byte has a narrower range: E0 and F0 could otherwise begin
        // overlong forms, ED could encode surrogates, and F4 could go beyond 0x10FFFF.
        switch (s[0])
        {
        case 0xE0: if (second < 0xA0) return false; break;
        case 0xED: if (second > 0x9F) return false; break;
        case 0xF0: if (second < 0x90) return false; break;
        case 0xF4: if (second > 0x8F) return false; break;
        default: break;
        }
    }
    // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes
    // without a lead.
    if (s[0] >= 0x80 && s[0] < 0xC2)
        return false;
    return s[0] <= 0xF4;
}

int EncodedLength(uint32_t c)
{
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

// Writes from the last byte backwards, six bits at a time, so that what remains of c fits under
// the lead mark. U+20AC with length 3 gives AC, then 82, then E2. The length must come from
// EncodedLength, since a shorter one would leave bits that run into the mark.
void Encode(uint32_t c, int length, uint8_t* out)
{
    static const uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i >= 1; --i)
    {
        out[i] = uint8_t((c & 0x3F) | 0x80);
        c >>= 6;
    }
    out[0] = uint8_t(c | kLeadMarks[length]);
}
}

ConversionResult ConvertUTF8ToUTF16Range(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                         uint16_t* targetEnd, int flags)
{
    ConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        // Runs of ASCII, most text, go straight across.
        while (source < sourceEnd && *source < 0x80 && target < targetEnd)
            *target++ = *source++;
        if (source == sourceEnd)
            break;
        // extra leaves out the lead byte, so being equal to the bytes left already means that one
        // is missing. This test must come before IsLegalSequence, which reads the whole sequence.
        const int extra = TrailingBytes(*source);
        if (extra >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalSequence(source, extra + 1))
        {
            result = kSourceIllegal;
            break;
        }
        uint32_t c = 0;
        for (int i = 0; i <= extra; ++i)
        {
            if (i > 0)
                c <<= 6;
            c += source[i];
        }
        // The markers were summed along with the data and come off in one step. For C3 A9, (0xC3
        // << 6) + 0xA9 is 0x3169, and taking away 0x3080 leaves 0xE9.
        c -= kOffsets[extra];

        if (c <= kMaxBmp || c > kMaxUtf16)
        {
            // Room is checked before anything is written, and source moves only at the end of the
            // loop, so a full target never splits a sequence.
            if (target >= targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            if (c > kMaxUtf16 || (c >= kHighSurrogateStart && c <= kLowSurrogateEnd))
            {
                if (flags == kStrictConversion)
                {
                    result = kSourceIllegal;
                    break;
                }
                c = kReplacementCharacter;
            }
            *target++ = uint16_t(c);
        }
        else
        {
            if (targetEnd - target < 2)
            {
                result = kTargetExhausted;
                break;
            }
            // Taking off 0x10000 leaves 20 bits, ten for each unit. U+1F600 becomes 0xF600, which
            // splits into 0x3D and 0x200 and gives D83D DE00.
            c -= 0x10000;
            *target++ = uint16_t((c >> 10) + kHighSurrogateStart);
            *target++ = uint16_t((c & 0x3FF) + kLowSurrogateStart);
        }
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16ToUTF8Range(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                         uint8_t* targetEnd, int flags)
{
    ConversionResult result = kConversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        while (source < sourceEnd && *source < 0x80 && target < targetEnd)
            *target++ = uint8_t(*source++);
        if (source == sourceEnd)
            break;
        uint32_t c = *source;
        int consumed = 1;
        if (c >= kHighSurrogateStart && c <= kHighSurrogateEnd)
        {
            // A high surrogate that ends the input gets 0 as its partner and counts as unpaired,
            // not as exhausted source, so text fed in pieces must not be cut inside a pair. When
            // it is replaced, consumed stays 1 and the following unit is converted on its own.
            uint32_t next = source + 1 < sourceEnd ? source[1] : 0;
            if (next >= kLowSurrogateStart && next <= kLowSurrogateEnd)
            {
                // Joins the two ten-bit halves again: D83D DE00 gives (0x3D << 10) + 0x200 +
                // 0x10000 = 0x1F600.
                c = ((c - kHighSurrogateStart) << 10) + (next - kLowSurrogateStart) + 0x10000;
                consumed = 2;
            }
            else if (flags == kStrictConversion)
            {
                result = kSourceIllegal;
                break;
            }
            else
                c = kReplacementCharacter; // a surrogate's own bytes would be rejected on the way back
        }
        else if (c >= kLowSurrogateStart && c <= kLowSurrogateEnd)
        {
            if (flags == kStrictConversion)
            {
                result = kSourceIllegal;
                break;
            }
            c = kReplacementCharacter;
        }

        const int length = EncodedLength(c);
        // Encode does no bounds check of its own, so the whole length must fit before it is
        // called.
        if (targetEnd - target < length)
        {
            result = kTargetExhausted;
            break;
        }
        Encode(c, length, target);
        target += length;
        source += consumed;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// The target must hold n units. That is enough, because sequences of one to three bytes give one
// unit and four bytes give two.
bool UTF8ToUTF16(const char* bytes, int n, uint16_t* target, int* count)
{
    if (n <= 0 || bytes == nullptr || target == nullptr)
    {
        if (count)
            *count = 0;
        return true;
    }
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    uint16_t* out = target;
    ConversionResult result = ConvertUTF8ToUTF16Range(&source, source + n, &out, target + n, kLenientConversion);
    // Illegal input reports a count of 0 even though units before it may have been written. A
    // sequence cut off at the end is no failure: the units before it are counted and the result is
    // true.
    if (count)
        *count = result == kSourceIllegal ? 0 : int(out - target);
    return result != kSourceIllegal;
}

// The target must have room for 4 * n bytes, the limit handed on below, and no terminator is
// written. Unpaired surrogates become U+FFFD, three bytes each, and do not make the call fail.
bool UTF16ToUTF8(const uint16_t* units, int n, char* target, int* length)
{
    if (n <= 0 || units == nullptr || target == nullptr)
    {
        if (length)
            *length = 0;
        return true;
    }
    const uint16_t* source = units;
    uint8_t* begin = reinterpret_cast<uint8_t*>(target);
    uint8_t* out = begin;
    ConversionResult result = ConvertUTF16ToUTF8Range(&source, units + n, &out, begin + 4 * size_t(n), kLenientConversion);
    if (length)
        *length = result == kSourceIllegal ? 0 : int(out - begin);
    return result != kSourceIllegal;
}

bool UTF8ToUTF16Array(const EngineString& text, DynamicArray<uint16_t>& units)
{
    // One unit per byte is the worst case; the second resize cuts the array to what was written.
    // Illegal input leaves it empty, since the count is then 0.
    units.resize_uninitialized(text.size());
    int count = 0;
    bool ok = UTF8ToUTF16(text.data(), int(text.size()), units.data(), &count);
    units.resize_uninitialized(size_t(count));
    return ok;
}

// Encodes the value as given, without checking it: the caller must keep to code points up to
// 0x10FFFF that are not surrogates, or IsLegalSequence would refuse the bytes.
void AppendUTF8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80)
        out += char(codePoint);
    else if (codePoint < 0x800)
    {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        // U+20AC gives E2 82 AC: the top four bits go under the lead mark and two groups of six
        // follow.
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
    else
    {
        // U+1F600 gives F0 9F 98 80; its top three bits are zero, so the lead byte is the bare
        // mark.
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}
