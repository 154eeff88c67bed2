#pragma once

#include <cstdint>
#include <string>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"

// UTF-8 <-> UTF-16 (uint16 units in machine byte order, no byte-order mark).

enum ConversionResult
{
    kConversionOK = 0,     // the whole source was converted
    kSourceExhausted = 1,  // the source ends inside a multi-byte sequence
    kTargetExhausted = 2,  // no room for the next unit or bytes
    kSourceIllegal = 3,    // malformed source
};

enum ConversionFlags
{
    kStrictConversion = 0,
    kLenientConversion = 1, // unrepresentable values become U+FFFD instead of failing
};

// Converts [*source, sourceEnd) into [*target, targetEnd); advances both past what was converted.
ConversionResult ConvertUTF8ToUTF16Range(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                         uint16_t* targetEnd, int flags);
// Converts [*source, sourceEnd) into [*target, targetEnd); advances both past what was converted.
ConversionResult ConvertUTF16ToUTF8Range(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                                         uint8_t* targetEnd, int flags);

// Appends the code point's UTF-8 bytes (one to four; the caller keeps it below 0x110000).
void AppendUTF8(std::string& out, uint32_t codePoint);

// Lenient conversion of n bytes into target (room for n units); false and count 0 on illegal input.
bool UTF8ToUTF16(const char* bytes, int n, uint16_t* target, int* count);
// Lenient conversion of n units into target (room for 4 x n bytes); false and length 0 on illegal input.
bool UTF16ToUTF8(const uint16_t* units, int n, char* target, int* length);
// Converts the string into the array, sized to the result (empty after a failure).
bool UTF8ToUTF16Array(const EngineString& text, DynamicArray<uint16_t>& units);
