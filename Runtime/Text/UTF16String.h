#pragma once

#include <cstdint>

// The UTF-16 text buffer of every text path: units in machine order, not terminated. An owned buffer is
// freed with the string; an unowned one points at characters that live elsewhere (a managed string
// during an internal call).
struct UTF16String
{
    uint16_t* data = nullptr;
    int32_t length = 0;
    bool owns = false;

    UTF16String() = default;
    // An owned copy of the UTF-8 text (illegal bytes become U+FFFD); empty text has no buffer.
    explicit UTF16String(const char* utf8);
    UTF16String(const char* utf8, int byteCount);
    // Points at the units without copying them.
    UTF16String(const uint16_t* units, int32_t count);
    // An owned copy; an empty source gives an empty, unowned string.
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Same length and the same units.
    bool operator==(const UTF16String& other) const;
    // Makes this an owned copy of the units.
    void CopyFrom(const uint16_t* units, int32_t count);
    void Clear();
};
