/*
 * Implements managed strings as single allocations: header, length, then the UTF-16 units inline.
 * Text operations leave their receiver unchanged and build results through the UTF-16 overload of
 * NewString, though Replace and Trim return the same object when there is nothing to change.
 * Concat and Replace request an unfilled string and write its units before returning it.
 * Conversions from and to UTF-8 go through temporary engine buffers.
 */
#include "Platform/ScriptRuntime/String.h"

#include <cstring>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Heap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Foundation/Strings/UnicodeConversion.h"

namespace System
{
char16_t String::get_Chars(int32_t index) const
{
    if (index < 0 || index >= length)
        Script::ThrowNew<IndexOutOfRangeException>("Index was outside the bounds of the array.");
    return chars[index];
}

bool String::Equals(const String* other) const
{
    // The lengths are compared first, so memcmp reads only units that both strings have. The
    // comparison is ordinal: no case folding or normalisation.
    return other != nullptr && other->length == length && memcmp(chars, other->chars, length * sizeof(char16_t)) == 0;
}

bool String::op_Equality(const String* a, const String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->Equals(b);
}

String* String::Concat(const String* a, const String* b)
{
    // A null operand counts as empty, so two nulls give an empty string, not null.
    int32_t la = a ? a->length : 0;
    int32_t lb = b ? b->length : 0;
    String* result = Script::NewString(static_cast<const char16_t*>(nullptr), la + lb);
    if (la)
        memcpy(result->chars, a->chars, la * sizeof(char16_t));
    if (lb)
        memcpy(result->chars + la, b->chars, lb * sizeof(char16_t));
    return result;
}

String* String::Substring(int32_t start, int32_t count) const
{
    // The last test subtracts because start + count could overflow. With length 5, start 5 and
    // count 0 pass and give an empty string, while start 4 and count 2 fail as 2 > 1.
    if (start < 0 || count < 0 || start > length || count > length - start)
        Script::ThrowNew<ArgumentOutOfRangeException>("Index and length must refer to a location within the string.");
    return Script::NewString(chars + start, count);
}

int32_t String::IndexOf(const String* value) const
{
    if (value == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.");
    // An empty value matches at 0, even in an empty string, since 0 + 0 <= 0 and comparing no
    // units succeeds.
    for (int32_t i = 0; i + value->length <= length; ++i)
        if (memcmp(chars + i, value->chars, value->length * sizeof(char16_t)) == 0)
            return i;
    return -1;
}

bool String::StartsWith(const String* value) const
{
    if (value == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.");
    return value->length <= length && memcmp(chars, value->chars, value->length * sizeof(char16_t)) == 0;
}

bool String::EndsWith(const String* value) const
{
    if (value == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.");
    return value->length <= length &&
           memcmp(chars + length - value->length, value->chars, value->length * sizeof(char16_t)) == 0;
}

String* String::Replace(const String* oldValue, const String* newValue) const
{
    if (oldValue == nullptr)
        Script::ThrowNew<ArgumentNullException>("Value cannot be null.");
    if (oldValue->length == 0)
        Script::ThrowNew<ArgumentException>("String cannot be of zero length.");
    int32_t newLength = newValue ? newValue->length : 0;
    int32_t count = 0;
    // The first pass counts matches without overlap, exactly as the copying pass finds them, so
    // the result can be allocated at its final length. Replacing "aa" in "aaa" counts one match,
    // not two.
    for (int32_t i = 0; i + oldValue->length <= length;)
    {
        if (memcmp(chars + i, oldValue->chars, oldValue->length * sizeof(char16_t)) == 0)
        {
            ++count;
            i += oldValue->length;
        }
        else
            ++i;
    }
    if (count == 0)
        return const_cast<String*>(this);
    // The difference is negative for a shorter replacement: removing "," from "a,b,c" gives 5 + 2
    // * (0 - 1) = 3 units.
    String* result = Script::NewString(static_cast<const char16_t*>(nullptr), length + count * (newLength - oldValue->length));
    int32_t out = 0;
    for (int32_t i = 0; i < length;)
    {
        // Unlike the counting loop, this one runs to the last unit to copy the tail, so the bound
        // must be tested before memcmp reads a whole oldValue.
        if (i + oldValue->length <= length && memcmp(chars + i, oldValue->chars, oldValue->length * sizeof(char16_t)) == 0)
        {
            if (newLength)
                memcpy(result->chars + out, newValue->chars, newLength * sizeof(char16_t));
            out += newLength;
            i += oldValue->length;
        }
        else
            result->chars[out++] = chars[i++];
    }
    return result;
}

static bool IsWhiteSpace(char16_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0xa0 || c == 0x85 || c == 0x2028 || c == 0x2029 ||
           c == 0x3000 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f;
}

String* String::Trim() const
{
    int32_t start = 0, end = length;
    while (start < end && IsWhiteSpace(chars[start]))
        ++start;
    // Stopping at start makes an all-blank string end with start == end, which yields an empty
    // string.
    while (end > start && IsWhiteSpace(chars[end - 1]))
        --end;
    if (start == 0 && end == length)
        return const_cast<String*>(this);
    return Script::NewString(chars + start, end - start);
}

int32_t String::GetHashCode() const
{
    // Unsigned arithmetic makes the wrap on overflow well defined. For "a" the result is 5381 * 33
    // + 97 = 177670.
    uint32_t hash = 5381;
    for (int32_t i = 0; i < length; ++i)
        hash = hash * 33 + chars[i];
    return int32_t(hash);
}
} // namespace System

namespace Script
{
System::String* NewString(const char16_t* units, int32_t count)
{
    if (count < 0)
        ThrowNew<System::ArgumentOutOfRangeException>("Length cannot be less than zero.");
    // Room for the header, the length and one unit more than length records. With 8-byte pointers,
    // 3 units take 8 + 4 + 4 * 2 = 20 bytes. Widening count before adding 1 keeps the largest
    // int32_t from overflowing.
    size_t size = sizeof(void*) + sizeof(int32_t) + (size_t(count) + 1) * sizeof(char16_t);
    System::String* s = static_cast<System::String*>(AllocateObject(ClassOf<System::String>(), size, false));
    s->length = count;
    if (units != nullptr && count > 0)
        memcpy(s->chars, units, size_t(count) * sizeof(char16_t));
    return s;
}

System::String* NewString(const char* utf8)
{
    return NewString(utf8, utf8 ? int32_t(strlen(utf8)) : 0);
}

System::String* NewString(const char* utf8, int32_t byteCount)
{
    // A negative byte count also gives the empty string here, whereas the UTF-16 overload throws
    // for a negative count.
    if (utf8 == nullptr || byteCount <= 0)
        return EmptyString();
    // A UTF-8 text never needs more units than bytes.
    DynamicArray<uint16_t> units(kMemUTF16String);
    units.resize_uninitialized(byteCount);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8);
    uint16_t* target = units.data();
    ConversionResult result =
        ConvertUTF8ToUTF16Range(&source, source + byteCount, &target, units.data() + byteCount, kLenientConversion);
    int count = int(target - units.data());
    if (result != kConversionOK)
    {
        // Malformed input: decode one sequence at a time, each bad byte becoming U+FFFD.
        count = 0;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8);
        const uint8_t* end = p + byteCount;
        while (p < end)
        {
            // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is
            // 0xE, so 3. A stray continuation byte such as 0x80 matches no pattern and gets 0.
            int length = *p < 0x80 ? 1 : (*p >> 5) == 0x6 ? 2 : (*p >> 4) == 0xe ? 3 : (*p >> 3) == 0x1e ? 4 : 0;
            const uint8_t* sequence = p;
            uint16_t* out = units.data() + count;
            // The length is checked against the bytes left before converting. The conversion
            // advances copies of the positions, so a failed attempt leaves p and count as they
            // were.
            if (length > 0 && length <= end - p &&
                ConvertUTF8ToUTF16Range(&sequence, p + length, &out, units.data() + byteCount, kLenientConversion) ==
                    kConversionOK)
            {
                count = int(out - units.data());
                p += length;
            }
            else
            {
                // Only one byte is skipped, so valid text right after a bad byte survives: the
                // bytes 0x41 0xE2 0x42 become "A", U+FFFD, "B".
                units[count++] = 0xfffd;
                ++p;
            }
        }
    }
    return NewString(reinterpret_cast<const char16_t*>(units.data()), count);
}

System::String* EmptyString()
{
    return NewString(static_cast<const char16_t*>(nullptr), 0);
}

EngineString ToUTF8(const System::String* s)
{
    if (s == nullptr || s->length == 0)
        return EngineString();
    DynamicArray<char> buffer(kMemTempAlloc);
    // One unit needs at most three bytes in UTF-8 and a surrogate pair four in all, so four per
    // unit covers any text.
    buffer.resize_uninitialized(size_t(s->length) * 4 + 1);
    int length = 0;
    UTF16ToUTF8(reinterpret_cast<const uint16_t*>(s->chars), s->length, buffer.data(), &length);
    return EngineString(buffer.data(), size_t(length));
}

bool StringEquals(const System::String* s, const char* utf8)
{
    // Null must be settled before converting, because ToUTF8 turns a null string into empty text,
    // which would then equal "".
    if (s == nullptr || utf8 == nullptr)
        return s == nullptr && utf8 == nullptr;
    return ToUTF8(s) == utf8;
}
} // namespace Script
