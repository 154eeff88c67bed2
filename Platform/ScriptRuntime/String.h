#pragma once

// System.String: immutable UTF-16 text with its length; the units are not terminated.

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"
#include "Foundation/Strings/EngineString.h"

namespace System
{
struct String : Object
{
    int32_t length;
    char16_t chars[1]; // length units follow the header

    int32_t get_Length() const { return length; }
    char16_t get_Chars(int32_t index) const; // throws IndexOutOfRangeException outside the string
    bool Equals(const String* other) const;
    // Equality of two strings (both null are equal).
    static bool op_Equality(const String* a, const String* b);
    static bool IsNullOrEmpty(const String* s) { return s == nullptr || s->length == 0; }
    static String* Concat(const String* a, const String* b);
    String* Substring(int32_t start, int32_t count) const;
    int32_t IndexOf(const String* value) const;
    bool StartsWith(const String* value) const;
    bool EndsWith(const String* value) const;
    bool Contains(const String* value) const { return IndexOf(value) >= 0; }
    // Copy with every occurrence of oldValue replaced; throws ArgumentNullException for a null and
    // ArgumentException for an empty oldValue.
    String* Replace(const String* oldValue, const String* newValue) const;
    // Copy without leading and trailing white space.
    String* Trim() const;
    String* ToString() { return this; }
    int32_t GetHashCode() const;
};
} // namespace System

namespace Script
{
// A string of count UTF-16 units (uninitialised when units is null).
System::String* NewString(const char16_t* units, int32_t count);
// A string from UTF-8 bytes (malformed sequences become U+FFFD); null text gives the empty string.
System::String* NewString(const char* utf8);
System::String* NewString(const char* utf8, int32_t byteCount);
System::String* EmptyString();
// The text as UTF-8; lone surrogates become U+FFFD. Null gives the empty string.
EngineString ToUTF8(const System::String* s);
// True when the string holds exactly the UTF-8 text.
bool StringEquals(const System::String* s, const char* utf8);
} // namespace Script
