/*
 * Builds text in a managed char array, replaced by a larger one when room runs out; only its first
 * m_Length units are text. Every non-empty append ends in AppendUnits, with numbers and UTF-8 text
 * first made into strings. The array may be null until room is needed, and ToString copies the
 * text, so later edits do not affect strings already returned.
 */
#include "Platform/ScriptRuntime/StringBuilder.h"

#include <cstdio>
#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"

namespace System
{
namespace Text
{
void StringBuilder::Ctor(int32_t capacity)
{
    if (capacity < 0)
        Script::ThrowNew<ArgumentOutOfRangeException>("Capacity must be positive.");
    Reserve(capacity);
}

int32_t StringBuilder::get_Capacity() const
{
    return m_Chars ? m_Chars->get_Length() : 0;
}

void StringBuilder::Reserve(int32_t capacity)
{
    if (capacity <= get_Capacity())
        return;
    // Doubling keeps repeated small appends from copying the text each time. From a capacity of
    // 16, a request for 17 gives 32 and a request for 100 gives 100.
    int32_t grown = get_Capacity() * 2;
    if (grown < 16)
        grown = 16;
    Array* chars = Script::NewArray(Script::ClassOf<char16_t>(), grown < capacity ? capacity : grown);
    if (m_Length)
        memcpy(chars->Data(), m_Chars->Data(), size_t(m_Length) * sizeof(char16_t));
    m_Chars = chars;
}

StringBuilder* StringBuilder::AppendUnits(const char16_t* units, int32_t count)
{
    if (count <= 0)
        return this;
    Reserve(m_Length + count);
    memcpy(m_Chars->Elements<char16_t>() + m_Length, units, size_t(count) * sizeof(char16_t));
    m_Length += count;
    return this;
}

StringBuilder* StringBuilder::Append(String* value)
{
    return value ? AppendUnits(value->chars, value->length) : this;
}

StringBuilder* StringBuilder::Append(char16_t value)
{
    return AppendUnits(&value, 1);
}

StringBuilder* StringBuilder::Append(int32_t value)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    return AppendUTF8(text);
}

StringBuilder* StringBuilder::AppendUTF8(const char* text)
{
    return Append(Script::NewString(text));
}

void StringBuilder::set_Length(int32_t length)
{
    if (length < 0)
        Script::ThrowNew<ArgumentOutOfRangeException>("Length cannot be less than zero.");
    Reserve(length);
    // After Clear or a shortening, old text remains in the array past m_Length, so the reopened
    // part must be zeroed.
    if (length > m_Length)
        memset(m_Chars->Elements<char16_t>() + m_Length, 0, size_t(length - m_Length) * sizeof(char16_t));
    m_Length = length;
}

StringBuilder* StringBuilder::Clear()
{
    m_Length = 0;
    return this;
}

String* StringBuilder::ToString() const
{
    return Script::NewString(m_Chars ? m_Chars->Elements<char16_t>() : nullptr, m_Length);
}
} // namespace Text
} // namespace System
