#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/DynamicArray.h"

// Property values a renderer draws with on top of its materials: a flat pair of arrays, property records
// and 32-bit value words, that the device copies for the next draw.
class MaterialPropertyBlock
{
public:
    struct Property
    {
        int32_t nameIndex;       // property id
        uint8_t rows;            // 1 floats, vectors, textures; 4 matrices
        uint8_t cols;            // 1 float or texture; 4 vector, colour, matrix
        uint8_t texDim;          // texture dimension for a texture property, else 0
        uint8_t unused;
        int32_t arraySize;       // 1
        int32_t offset;          // first value word
    };
    static_assert(sizeof(Property) == 16, "property records are copied byte for byte");

    const DynamicArray<Property>& GetProperties() const { return m_Properties; }
    const DynamicArray<uint32_t>& GetValues() const { return m_Values; }
    DynamicArray<Property>& GetProperties() { return m_Properties; }
    DynamicArray<uint32_t>& GetValues() { return m_Values; }
    // Empties both arrays (keeps their storage).
    void Clear()
    {
        m_Properties.clear();
        m_Values.clear();
    }

private:
    DynamicArray<Property> m_Properties;
    DynamicArray<uint32_t> m_Values;
};
