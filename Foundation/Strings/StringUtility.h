#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"

// True when text starts with prefix.
bool BeginsWith(std::string_view text, std::string_view prefix);

// Byte comparison: the difference of the first differing bytes (as signed chars), 0 when equal.
int StrCmp(const char* a, const char* b);
// StrCmp after lowering ASCII 'A' to 'Z' only.
int StrICmp(const char* a, const char* b);

// Copy in which only the ASCII letters 'A' to 'Z' are lowered; every other byte (UTF-8 included) is kept.
EngineString ToLower(std::string_view text);

// The C library's long conversion (base 10) of text.
int StringToInt(const char* text);
// Decimal text of n.
EngineString IntToString(int n);

// Parses [+-]digits[.digits] (no exponent); the number of characters used goes to *count when given.
float SimpleStringToFloat(const char* text, int* count = nullptr);

// a followed by b.
EngineString ConcatStrings(const char* a, const char* b);
EngineString ConcatStrings(const EngineString& a, const char* b);

// Two hexadecimal digits per byte (high digit first, either case) into byteCount bytes; digits are not
// validated and missing ones count as 0.
void HexStringToBytes(std::string_view text, size_t byteCount, void* bytes);
// Two lower-case hexadecimal digits per byte, high digit first.
EngineString BytesToHexString(const void* bytes, size_t count);

// Packed version number of a text such as "12.3.4a56" (0x12344056); packed numbers compare in version order.
uint32_t GetNumericVersion(std::string_view text);

// The pieces of text between separators, empty pieces dropped.
DynamicArray<EngineString> SplitString(const char* text, size_t length, char separator);
