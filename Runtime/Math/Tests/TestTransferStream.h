/*
 * Two streams with the same Transfer signature, so one templated Transfer method of a class can
 * write itself and be read back. Both pick the case from the value's type at compile time, and
 * arrays and classes recurse until only arithmetic values touch the byte vector. The bytes hold no
 * names or types, so the reader must make the same calls, Align included, in the order the writer
 * did.
 */
#pragma once

// Test-only binary streams with the transfer interface: arithmetic values as little-endian bytes, classes
// through their own Transfer, a DynamicArray as an int32 count and its elements, Align pads to 4. The
// writer also records the field names and meta flags in order.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"

template<class T>
struct IsDynamicArray : std::false_type {};
template<class T, size_t A>
struct IsDynamicArray<DynamicArray<T, A>> : std::true_type {};

class TestWriteStream
{
public:
    std::vector<uint8_t> bytes;
    std::vector<std::pair<std::string, int>> fields;

    bool IsReading() const { return false; }
    void SetVersion(int) {}
    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        // Recorded before the type is looked at, so a class's entry precedes those of its members,
        // and an array's entry is followed by "size" and one "data" per element.
        fields.emplace_back(name, metaFlags);
        if constexpr (std::is_arithmetic_v<T>)
        {
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof(T)); // x86: the low bytes first
            for (size_t i = 0; i < sizeof(T); ++i)
                bytes.push_back(uint8_t(bits >> (8 * i)));
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            int32_t count = int32_t(value.size());
            Transfer(count, "size");
            for (auto& element : value)
                Transfer(element, "data");
        }
        else
            value.Transfer(*this);
    }
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
};

class TestReadStream
{
public:
    explicit TestReadStream(std::vector<uint8_t> data) : m_Bytes(std::move(data)) {}
    size_t Position() const { return m_Position; }

    bool IsReading() const { return true; }
    void SetVersion(int) {}
    template<class T>
    void Transfer(T& value, const char* name, int = 0)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            uint64_t bits = 0;
            // at() throws when the data runs out, so a read that goes past what was written fails
            // loudly.
            for (size_t i = 0; i < sizeof(T); ++i)
                bits |= uint64_t(m_Bytes.at(m_Position++)) << (8 * i);
            std::memcpy(&value, &bits, sizeof(T));
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            int32_t count = 0;
            Transfer(count, "size");
            value.clear();
            value.resize(size_t(count));
            for (auto& element : value)
                Transfer(element, "data");
        }
        else
            value.Transfer(*this);
        (void)name;
    }
    // Rounds up to a multiple of 4: position 5 becomes 8, and 8 stays 8.
    void Align() { m_Position = (m_Position + 3) & ~size_t(3); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};
