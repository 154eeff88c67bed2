#pragma once

// System.Text.StringBuilder: UTF-16 text built in place.

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Array;

namespace Text
{
struct StringBuilder : Object
{
    Array* m_Chars; // char[] of at least m_Length units
    int32_t m_Length;

    void Ctor() {}
    void Ctor(int32_t capacity);
    StringBuilder* Append(String* value);
    StringBuilder* Append(char16_t value);
    StringBuilder* Append(int32_t value);
    // Appends UTF-8 text (C++ callers).
    StringBuilder* AppendUTF8(const char* text);
    int32_t get_Length() const { return m_Length; }
    void set_Length(int32_t length); // a longer length pads with U+0000
    int32_t get_Capacity() const;
    StringBuilder* Clear();
    String* ToString() const;

private:
    void Reserve(int32_t capacity);
    StringBuilder* AppendUnits(const char16_t* units, int32_t count);
};
} // namespace Text
} // namespace System
