/*
 * Implements a UTF-16 buffer that either owns its units or merely points at them. The owns flag
 * decides whether Clear frees the memory, and the destructor and each replacement go through
 * Clear. Copies, unlike views, always get their own buffer.
 */
#include "Runtime/Text/UTF16String.h"

#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/UnicodeConversion.h"

namespace
{
uint16_t* AllocateUnits(int32_t count)
{
    return static_cast<uint16_t*>(ZANTH_MALLOC_ALIGNED(kMemString, size_t(count) * sizeof(uint16_t), 16));
}
} // namespace

UTF16String::UTF16String(const char* utf8) : UTF16String(utf8, utf8 == nullptr ? 0 : int(std::strlen(utf8))) {}

UTF16String::UTF16String(const char* utf8, int byteCount)
{
    if (utf8 == nullptr || byteCount <= 0)
        return;
    // One unit per byte is enough: a three-byte sequence makes one unit and a four-byte one makes
    // two.
    data = AllocateUnits(byteCount);
    owns = true;
    int count = 0;
    UTF8ToUTF16(utf8, byteCount, data, &count);
    length = count;
    if (length == 0)
        Clear();
}

UTF16String::UTF16String(const uint16_t* units, int32_t count)
    : data(const_cast<uint16_t*>(units)), length(count > 0 ? count : 0), owns(false)
{
}

UTF16String::UTF16String(const UTF16String& other) { CopyFrom(other.data, other.length); }

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        CopyFrom(other.data, other.length);
    return *this;
}

UTF16String::~UTF16String() { Clear(); }

bool UTF16String::operator==(const UTF16String& other) const
{
    return length == other.length && (length == 0 || std::memcmp(data, other.data, size_t(length) * 2) == 0);
}

void UTF16String::CopyFrom(const uint16_t* units, int32_t count)
{
    // A view passes this test and becomes an owned copy of what it points at.
    if (units == data && owns)
        return;
    uint16_t* copy = nullptr;
    if (count > 0 && units != nullptr)
    {
        copy = AllocateUnits(count);
        std::memcpy(copy, units, size_t(count) * 2);
    }
    // Released only after copying, because the units may lie inside the current buffer.
    Clear();
    data = copy;
    length = copy != nullptr ? count : 0;
    owns = copy != nullptr;
}

void UTF16String::Clear()
{
    if (owns && data != nullptr)
        ZANTH_FREE(kMemString, data);
    data = nullptr;
    length = 0;
    owns = false;
}
